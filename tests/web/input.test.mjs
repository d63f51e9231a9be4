// Real browser input reaches a program as the desktop's does: Chromium's key, mouse and
// touch events on the canvas, through web/runtime.js and the web backend, become the key
// codes, held keys and mouse state the input probe (tests/e2e/input_probe.cpp) prints. The
// canvas is shown twice its size, so the mouse is also checked to land on page pixels.
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { serve, launch, collectConsole, waitDone, siteDir } from "./lib.mjs";

const testPages = process.env.EASEL_WEB_TEST_PAGES || path.join(siteDir, "..", "test-pages");

// Chords (Playwright's names) and the codes the key queue hands out for them.
const KEY_CASES = [
  ["a", [97]], ["Shift+A", [65]], ["Escape", [27]], ["Enter", [13]],
  ["ArrowUp", [0, 72]], ["F1", [0, 59]], ["Control+Alt+5", [0, 5, 0, 124]],
  ["Alt+x", [0, 45]], ["Control+a", [1]], ["Backspace", [8]], ["Tab", [9]],
  ["Control+ArrowUp", [0, 141]], ["Shift+F1", [0, 84]],
];

test("keys, held keys, the mouse and the close request reach the program", async () => {
  const server = await serve(siteDir, { extra: { "/input_probe/": path.join(testPages, "input_probe") } });
  const browser = await launch({ options: { hasTouch: true } });
  const page = await browser.newPage();
  const log = collectConsole(page);
  try {
    await page.goto(`${server.url}input_probe/index.html`);
    // The page pixels 640 x 480 shown at 1280 x 960 CSS pixels, from the page's top-left.
    await page.addStyleTag({
      content: "body { margin: 0 } canvas { width: 1280px; height: 960px; display: block }",
    });
    await page.waitForFunction(() => window.easel?.output?.some((l) => l.startsWith("ready")),
      null, { timeout: 60000 });
    await page.focus("canvas");

    let seen = 0;
    // The probe's lines since the last call, once accept(lines) holds.
    async function next(accept, what) {
      const handle = await page.waitForFunction(
        ([from, src]) => {
          const lines = window.easel.output.slice(from);
          return new Function("lines", `return (${src})(lines)`)(lines) ? lines : null;
        },
        [seen, accept.toString()], { timeout: 20000, polling: 20 },
      ).catch(() => null);
      const lines = handle ? await handle.jsonValue() : await page.evaluate((from) => window.easel.output.slice(from), seen);
      seen += lines.length;
      assert.ok(handle, `${what}: not seen; the probe printed ${JSON.stringify(lines)}\n${log.join("\n")}`);
      return lines;
    }
    const codes = (lines) => lines.filter((l) => l.startsWith("key ")).map((l) => Number(l.split(" ")[1]));

    const failures = [];
    for (const [chord, expected] of KEY_CASES) {
      await page.keyboard.press(chord);
      // A marker key after each chord: everything before it belongs to the chord.
      await page.keyboard.press("z");
      const lines = await next((ls) => ls.includes("key 122"), chord);
      const got = codes(lines);
      got.pop();
      if (JSON.stringify(got) !== JSON.stringify(expected)) failures.push(`${chord}: got ${got}, expected ${expected}`);
    }

    await page.keyboard.down("ArrowLeft");
    await next((ls) => ls.includes("held 37 1"), "Left held");
    await page.keyboard.up("ArrowLeft");
    await next((ls) => ls.includes("held 37 0"), "Left released");

    // Mouse at CSS (2x, 2y) is page pixel (x, y).
    await page.mouse.move(200, 100);
    await next((ls) => ls.includes("mouse 0 100 50"), "move");
    await page.keyboard.down("Control");
    await page.mouse.move(240, 120);
    await page.mouse.down();
    await next((ls) => ls.includes("mouse 17 120 60"), "ctrl+left press");
    await page.keyboard.up("Control");
    await page.mouse.up();
    await next((ls) => ls.includes("mouse 0 120 60"), "release");
    await page.mouse.move(260, 140);
    await page.mouse.down({ button: "right" });
    await next((ls) => ls.includes("mouse 2 130 70"), "right press");
    await page.mouse.up({ button: "right" });
    await next((ls) => ls.includes("mouse 0 130 70"), "right release");
    await page.keyboard.down("Shift");
    await page.mouse.move(300, 180);
    await next((ls) => ls.includes("mouse 8 150 90"), "shift move");
    await page.keyboard.up("Shift");

    // A finger acts as the left button.
    const cdp = await browser.context.newCDPSession(page);
    const touch = (type, points) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points });
    await touch("touchStart", [{ x: 400, y: 300 }]);
    await next((ls) => ls.includes("mouse 1 200 150"), "touch");
    await touch("touchMove", [{ x: 420, y: 310 }]);
    await next((ls) => ls.includes("mouse 1 210 155"), "touch moved");
    await touch("touchEnd", []);
    await next((ls) => ls.includes("mouse 0 210 155"), "touch lifted");

    // Closing the tab sends the close request: 0, 107, on which the probe ends.
    await page.evaluate(() => window.easel.close());
    const result = await waitDone(page, 20000);
    assert.deepEqual(codes(result.output.slice(seen)).slice(-2), [0, 107]);
    assert.equal(result.exitStatus, 0);
    assert.deepEqual(failures, []);
  } finally {
    await browser.close();
    await server.close();
  }
});
