// Every program's tape (tapes/<name>.tape) replayed on its page in Chromium must draw the
// frames the desktop drew: the same frame count, and every checksum kept in tapes/<name>.sums.
//
//   node tests/web/tapes.test.mjs [name...]    default: every program the site holds
// OpenGL programs are compared as pictures by their own test: they are left out here.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, existsSync } from "node:fs";
import path from "node:path";
import { serve, launch, collectConsole, waitDone, siteDir, sourceDir } from "./lib.mjs";

const tapesDir = path.join(sourceDir, "tapes");
const manifest = JSON.parse(readFileSync(path.join(sourceDir, "programs", "programs.json")));
const wanted = process.argv.slice(2);
const programs = manifest.programs
  .filter((p) => !p.opengl)
  .map((p) => p.name)
  .filter((name) => (wanted.length ? wanted.includes(name) : true));

// {frame: checksum} of an EASEL_CHECKSUMS text.
function parseSums(text) {
  const sums = new Map();
  for (const line of text.split("\n")) {
    const [frame, value] = line.trim().split(/\s+/);
    if (frame && value) sums.set(Number(frame), value);
  }
  return sums;
}

let server, browser;
before(async () => {
  server = await serve(siteDir, { extra: { "/tapes/": tapesDir } });
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

for (const name of programs) {
  test(`${name}: the tape replays in the browser with the desktop's checksums`, async () => {
    assert.ok(existsSync(path.join(siteDir, name, `${name}.wasm`)), `${name} is not built`);
    const expected = parseSums(readFileSync(path.join(tapesDir, `${name}.sums`), "utf8"));
    const page = await browser.newPage();
    const log = collectConsole(page);
    try {
      await page.goto(`${server.url}${name}/index.html?replay=/tapes/${name}.tape`);
      const result = await waitDone(page, 240000);
      const why = `\n${result.error || ""}\n${log.slice(-20).join("\n")}`;
      assert.equal(result.exitStatus, 0, `the replay ended with status ${result.exitStatus}${why}`);
      const got = parseSums(result.checksums || "");
      const recorded = Math.max(...expected.keys());
      assert.equal(Math.max(0, ...got.keys()), recorded, `frames replayed${why}`);
      const wrong = [...expected].filter(([frame, sum]) => got.get(frame) !== sum);
      assert.equal(wrong.length, 0,
        `${wrong.length} of ${expected.size} kept frames differ, the first at frame ${wrong[0]?.[0]}`);
      console.log(`${name}: ${recorded} frames replayed; ${expected.size} kept checksums match`);
    } finally {
      await page.close();
    }
  });
}
