// Capture and tapes in the browser: a picture captured on a page is the desktop's, byte for
// byte, and a tape recorded from a live page replays there with the same checksums.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, mkdtempSync, writeFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { serve, launch, collectConsole, waitDone, siteDir, sourceDir } from "./lib.mjs";

const work = mkdtempSync(path.join(tmpdir(), "easel-web-capture-"));
let server, browser;
before(async () => {
  server = await serve(siteDir, {
    extra: { "/tapes/": path.join(sourceDir, "tapes"), "/test/": path.dirname(new URL(import.meta.url).pathname), "/work/": work },
  });
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
  rmSync(work, { recursive: true, force: true });
});

// Opens tests/web/run.html for program with env (and a tape to replay); returns the page.
async function run(program, env, replay = null) {
  const page = await browser.newPage();
  const log = collectConsole(page);
  const query = new URLSearchParams({ program, env: JSON.stringify(env) });
  if (replay) query.set("replay", replay);
  await page.goto(`${server.url}test/run.html?${query}`);
  page.log = log;
  return page;
}

const fileOf = (page, file) =>
  page.evaluate((f) => {
    const bytes = window.easel.file(f);
    return bytes ? Array.from(bytes) : null;
  }, file);

// The gallery's pictures are the last frames of the tapes, captured on the desktop
// (tools/make-gallery.py); attractor_path draws text, blackhole does not.
for (const name of ["blackhole", "attractor_path"]) {
  test(`${name}: the last frame captured in the browser is the desktop's PNG`, async () => {
    const page = await run(name, { EASEL_CAPTURE_PNG: "/easel/shots", EASEL_CAPTURE_FRAMES: "last" },
      `/tapes/${name}.tape`);
    try {
      const result = await waitDone(page, 240000);
      assert.equal(result.exitStatus, 0, `${result.error || ""}\n${page.log.join("\n")}`);
      const last = Math.max(...result.checksums.trim().split("\n").map((l) => Number(l.split(" ")[0])));
      const file = `/easel/shots/${name}-${String(last).padStart(6, "0")}.png`;
      const png = await fileOf(page, file);
      assert.ok(png, `${file} was not written`);
      const desktop = readFileSync(path.join(sourceDir, "docs", "gallery", `${name}.png`));
      assert.ok(Buffer.from(png).equals(desktop), `${file} differs from docs/gallery/${name}.png`);
    } finally {
      await page.close();
    }
  });
}

test("a tape recorded on a live page replays with the recorded checksums", async () => {
  const live = await run("blackhole", { EASEL_RECORD: "/easel/rec.tape", EASEL_CHECKSUMS: "/easel/rec.sums" });
  let recorded, tape;
  try {
    await live.waitForFunction(() => window.easel && window.easel.frames >= 30, null, { timeout: 60000 });
    await live.mouse.move(50, 40);
    await live.keyboard.press("q");
    const result = await waitDone(live, 60000);
    assert.equal(result.exitStatus, 0, `${result.error || ""}\n${live.log.join("\n")}`);
    recorded = result.checksums;
    tape = await fileOf(live, "/easel/rec.tape");
    assert.ok(tape && tape.length > 0, "no tape was written");
  } finally {
    await live.close();
  }
  writeFileSync(path.join(work, "rec.tape"), Buffer.from(tape));
  const replay = await run("blackhole", {}, "/work/rec.tape");
  try {
    const result = await waitDone(replay, 120000);
    assert.equal(result.exitStatus, 0, `${result.error || ""}\n${replay.log.join("\n")}`);
    const frames = recorded.trim().split("\n").length;
    assert.ok(frames >= 30, `only ${frames} frames recorded`);
    assert.equal(result.checksums, recorded);
  } finally {
    await replay.close();
  }
});

// A tape of another program ends the replay with status 3 and says why; the page must stay
// responsive (the program ends from inside an operation, holding a lock of its own).
test("another program's tape ends the replay with status 3 and the reason", async () => {
  const page = await run("attractor", {}, "/tapes/blackhole.tape");
  try {
    const result = await waitDone(page, 60000);
    assert.equal(result.exitStatus, 3);
    assert.ok(result.errors.some((l) => l.includes("recorded from blackhole, not from attractor")),
      result.errors.join("\n"));
    assert.equal(await page.evaluate(() => 6 * 7), 42);
  } finally {
    await page.close();
  }
});
