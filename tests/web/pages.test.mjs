// The site's pages in Chromium: the gallery links every demo, every demo page starts, shows
// frames and ends on its own key, and the controls beside the picture do what they say.
//
//   node --test tests/web/pages.test.mjs        (site: $EASEL_SITE_DIR, default build/web/site)
//
// Demos whose program is not in the site (an OpenGL one built later) are skipped by name.
import { test, describe, before, after, afterEach } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { serve, launch, collectConsole, siteDir, sourceDir } from "./lib.mjs";

const PROGRAMS = JSON.parse(fs.readFileSync(path.join(sourceDir, "programs/programs.json"), "utf8")).programs;
const built = (name) => fs.existsSync(path.join(siteDir, name, `${name}.js`));

let server;
before(async () => {
  server = await serve(siteDir);
});
after(async () => {
  await server?.close();
});
// Every browser a test opened is closed after it, passed or failed.
const opened = new Set();
afterEach(async () => {
  for (const browser of opened) await browser.close();
  opened.clear();
});

// A browser of its own per page (a fresh profile: no service worker or stored choice carried
// over from another test). prepare(page) runs before the page is asked for.
async function open(url, { viewport = { width: 1280, height: 800 }, prepare } = {}) {
  const browser = await launch();
  opened.add(browser);
  const page = await browser.newPage();
  await page.setViewportSize(viewport);
  const log = collectConsole(page);
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  if (prepare) await prepare(page);
  await page.goto(url);
  return { browser, page, errors, log };
}
const firstFrame = (page) => page.waitForFunction(() => window.easel && window.easel.frames > 0);
const state = (page) => page.evaluate(() => window.easel.state());
// Lets the page run `n` animation frames: time enough for a program that should not move to
// show that it does, measured in the page's own frames rather than in seconds.
const animationFrames = (page, n) => page.evaluate((n) => new Promise((done) => {
  const next = () => (n-- > 0 ? requestAnimationFrame(next) : done());
  next();
}), n);

// How each program ends, from the manifest's "ends".
async function endProgram(page, ends) {
  await page.focus("#screen");
  if (/escape held/i.test(ends)) {
    await page.keyboard.down("Escape");
    await page.waitForFunction(() => window.easel.done);
    await page.keyboard.up("Escape");
  } else if (/escape/i.test(ends)) {
    await page.keyboard.press("Escape");
  } else if (/fourth key/i.test(ends)) {
    // One key per galaxy kind; the next key is pressed once the program has drawn on.
    for (let kind = 0; kind < 4; kind++) {
      const frames = (await state(page)).frames;
      await page.waitForFunction((f) => window.easel.done || window.easel.state().frames > f + 2, frames);
      await page.keyboard.press("x");
    }
  } else {
    await page.keyboard.press("x");
  }
  await page.waitForFunction(() => window.easel.done);
}

test("the gallery links every demo, relatively, with its picture", async () => {
  const { page } = await open(server.url + "index.html");
  const cards = await page.$$eval(".card", (cards) => cards.map((c) => ({
    href: c.querySelector("a").getAttribute("href"),
    picture: c.querySelector("img").naturalWidth,
    text: c.textContent,
  })));
  assert.deepEqual(cards.map((c) => c.href), PROGRAMS.map((p) => `${p.name}/index.html`));
  PROGRAMS.forEach((p, i) => {
    assert.ok(cards[i].picture > 0, `${p.name}: its picture did not load`);
    for (const field of ["caption", "shows", "controls"]) {
      assert.ok(cards[i].text.includes(p[field]), `${p.name}: the card lacks its ${field}`);
    }
  });
});

describe("every demo page starts, shows frames and ends on its key", () => {
  for (const p of PROGRAMS) {
    test(p.name, { skip: !built(p.name) && `${p.name}.js is not in the site` }, async () => {
      const { page, errors, log } = await open(`${server.url}${p.name}/index.html`);
      await firstFrame(page);
      await endProgram(page, p.ends);
      assert.equal(await page.evaluate(() => window.easel.exitStatus), 0);
      // The page says so and offers to start again; the new start shows frames.
      await page.locator("#restart").waitFor({ state: "visible" });
      assert.match(await page.textContent("#overlay-text"), /ended/);
      await page.click("#restart");
      await firstFrame(page);
      assert.deepEqual(errors, [], log.join("\n"));
    });
  }
});

describe("the controls beside the picture", { skip: !built("magfield_b") && "magfield_b is not in the site" }, () => {
  // magfield_b ends on Escape only, so the keys pressed here never end it.
  const url = () => `${server.url}magfield_b/index.html`;

  test("pause stops the frames, step gives exactly one, play goes on", async () => {
    const { page } = await open(url());
    await firstFrame(page);
    await page.click("#play");
    await page.waitForFunction(() => window.easel.state().paused);
    const rest = (await state(page)).frames;
    await animationFrames(page, 20);
    assert.equal((await state(page)).frames, rest, "frames went on while paused");
    assert.equal(await page.getAttribute("#play", "aria-pressed"), "true");

    for (const expected of [rest + 1, rest + 2]) {
      await page.click("#step");
      await page.waitForFunction((f) => window.easel.state().frames >= f, expected);
      await animationFrames(page, 20);
      assert.equal((await state(page)).frames, expected, "a step gave more than one frame");
    }

    await page.click("#play");
    await page.waitForFunction((f) => window.easel.state().frames > f + 5, rest + 2);
    assert.equal((await state(page)).paused, false);
  });

  test("speed runs from a quarter to four times, paused or playing", async () => {
    const { page } = await open(url());
    await firstFrame(page);
    const speed = async (button, label) => {
      await page.click(button);
      await page.waitForFunction((l) => document.getElementById("speed").textContent === l, label);
    };
    await speed("#faster", "2×");  // while playing: the page pauses around the change
    assert.equal((await state(page)).paused, false, "a change of speed left the demo paused");
    await speed("#faster", "4×");
    assert.ok(await page.isDisabled("#faster"), "faster than 4x offered");
    await page.click("#play");
    await page.waitForFunction(() => window.easel.state().paused);
    for (const label of ["2×", "1×", "½×", "¼×"]) await speed("#slower", label);
    assert.ok(await page.isDisabled("#slower"), "slower than 1/4x offered");
  });

  test("help shows the demo's controls, and closing it gives the keys back", async () => {
    const { page } = await open(url());
    await firstFrame(page);
    await page.click("#help");
    const dialog = page.locator("#help-dialog");
    await dialog.waitFor({ state: "visible" });
    const program = PROGRAMS.find((p) => p.name === "magfield_b");
    assert.equal((await page.textContent("#help-controls")).trim(), program.controls);
    await dialog.locator("button", { hasText: "Close" }).click();
    await dialog.waitFor({ state: "hidden" });
    assert.equal(await page.evaluate(() => document.activeElement.id), "screen");
  });

  test("keys on the picture never scroll the page", async () => {
    // A phone's width: the controls go under the picture and the page is taller than the screen.
    const { page } = await open(url(), { viewport: { width: 390, height: 600 } });
    await firstFrame(page);
    assert.ok(await page.evaluate(() => document.documentElement.scrollHeight > innerHeight));
    assert.equal(await page.evaluate(() => document.activeElement.id), "screen", "the picture lacks the focus");
    for (const key of ["Space", "ArrowDown", "PageDown", "End"]) await page.keyboard.press(key);
    await animationFrames(page, 2);
    assert.equal(await page.evaluate(() => scrollY), 0);
    assert.equal(await page.evaluate(() => window.easel.done), false);
  });

  test("the picture is enlarged in whole pixels only", async () => {
    for (const [viewport, scale] of [
      [{ width: 1280, height: 800 }, 1],
      [{ width: 2000, height: 1400 }, 2],
      [{ width: 2900, height: 2000 }, 3],
    ]) {
      const { browser, page } = await open(url(), { viewport });
      await firstFrame(page);
      const got = await page.$eval("#screen", (c) => ({
        width: c.getBoundingClientRect().width, height: c.getBoundingClientRect().height,
        rendering: getComputedStyle(c).imageRendering,
      }));
      assert.deepEqual(got, { width: 800 * scale, height: 600 * scale, rendering: "pixelated" },
        `at ${viewport.width}x${viewport.height}`);
      await browser.close();
    }
  });

  test("full screen shows the picture alone in whole pixels, and the corner button leaves it", async () => {
    const { page } = await open(url(), { viewport: { width: 1700, height: 1300 } });
    await firstFrame(page);
    await page.click("#fullscreen");
    await page.waitForFunction(() => document.fullscreenElement?.id === "stage");
    await page.waitForFunction(() => window.easelPage.scale === 2);
    assert.equal(await page.evaluate(() => document.activeElement.id), "screen");
    await page.click("#leave-fullscreen");
    await page.waitForFunction(() => !document.fullscreenElement);
  });

  test("paced at 60 frames a second unless asked for as fast as possible", async () => {
    for (const [query, fps, checked] of [["", "60", "display"], ["?pace=fast", undefined, "fast"]]) {
      // Records what the page hands the runtime.
      const prepare = (page) => page.addInitScript(() => {
        let start;
        Object.defineProperty(window, "EaselStart", {
          get: () => start && ((options) => {
            window.startedWith = { env: options.env, replay: options.replay };
            return start(options);
          }),
          set: (f) => { start = f; },
        });
      });
      const { browser, page } = await open(url() + query, { prepare });
      await firstFrame(page);
      const started = await page.evaluate(() => window.startedWith);
      assert.equal(started.env.EASEL_FPS, fps, `with "${query}"`);
      assert.equal(started.replay, null);
      assert.equal(await page.$eval("input[name=pace]:checked", (r) => r.value), checked);
      await browser.close();
    }
  });

  test("a screenshot is the picture as a PNG file", async () => {
    const { page } = await open(url());
    await firstFrame(page);
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#screenshot")]);
    assert.match(download.suggestedFilename(), /^easel-magfield_b-\d{8}-\d{6}-\d{3}\.png$/);
    const png = fs.readFileSync(await download.path());
    assert.equal(png.subarray(1, 4).toString(), "PNG");
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [800, 600]);
  });

  test("once loaded, the page works offline", async () => {
    // A server of its own, stopped after the first visit.
    const own = await serve(siteDir);
    const { page } = await open(`${own.url}magfield_b/index.html`);
    await firstFrame(page);
    await page.waitForFunction(() => window.easelPage.offlineReady);
    await own.close();
    await page.reload();
    await firstFrame(page);
    assert.equal(await page.evaluate(() => crossOriginIsolated), true);
    await page.goto(`${own.url}index.html`);
    assert.equal(await page.locator(".card").count(), PROGRAMS.length);
  });
});
