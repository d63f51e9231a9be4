// The OpenGL programs' tapes replayed in Chromium, drawn through WebGL: the same number of
// frames as on the desktop, and the window frames kept as tapes/<name>-<frame>.png the same
// pictures within the desktop's tolerance (tests/tapes/check_tape.py's CHANNEL_SLACK and
// DIFFERENT_SHARE: OpenGL rasterisers may differ by a unit here and there).
//
//   node tests/web/gl_tapes.test.mjs [name...]    default: every OpenGL program the site holds
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync, existsSync } from "node:fs";
import { inflateSync } from "node:zlib";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { serve, launch, collectConsole, waitDone, siteDir, sourceDir } from "./lib.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const tapesDir = path.join(sourceDir, "tapes");
const manifest = JSON.parse(readFileSync(path.join(sourceDir, "programs", "programs.json")));
const wanted = process.argv.slice(2);
const programs = manifest.programs
  .filter((p) => p.opengl)
  .map((p) => p.name)
  .filter((name) => (wanted.length ? wanted.includes(name) : true));

// The desktop's tolerance, from the desktop's own check.
const checkTape = readFileSync(path.join(sourceDir, "tests", "tapes", "check_tape.py"), "utf8");
const CHANNEL_SLACK = Number(/^CHANNEL_SLACK = ([\d.]+)$/m.exec(checkTape)[1]);
const DIFFERENT_SHARE = Number(/^DIFFERENT_SHARE = ([\d.]+)$/m.exec(checkTape)[1]);

// { width, height, rgb } of an 8-bit PNG (greyless: RGB, RGBA or palette), rows top down.
function readPng(bytes) {
  assert.equal(bytes.subarray(1, 4).toString("latin1"), "PNG");
  let pos = 8, width = 0, height = 0, type = 0, palette = null;
  const data = [];
  while (pos < bytes.length) {
    const length = bytes.readUInt32BE(pos), tag = bytes.subarray(pos + 4, pos + 8).toString("latin1");
    const body = bytes.subarray(pos + 8, pos + 8 + length);
    if (tag === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, "8 bits a sample");
      type = body[9];
    } else if (tag === "PLTE") {
      palette = body;
    } else if (tag === "IDAT") {
      data.push(body);
    }
    pos += 12 + length;
  }
  const bpp = { 2: 3, 3: 1, 6: 4 }[type];
  assert.ok(bpp, `PNG colour type ${type}`);
  const raw = inflateSync(Buffer.concat(data)), stride = width * bpp;
  const rgb = Buffer.alloc(width * height * 3);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= bpp ? line[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      let p = 0;
      if (filter === 1) p = a;
      else if (filter === 2) p = b;
      else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) {
        const e = a + b - c, pa = Math.abs(e - a), pb = Math.abs(e - b), pc = Math.abs(e - c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + p) & 255;
    }
    for (let x = 0; x < width; x++) {
      const o = (y * width + x) * 3;
      if (type === 3) palette.copy(rgb, o, line[x] * 3, line[x] * 3 + 3);
      else line.copy(rgb, o, x * bpp, x * bpp + 3);
    }
    prev = line;
  }
  return { width, height, rgb };
}

// The share of pixels differing by more than CHANNEL_SLACK in some channel.
function differingShare(a, b) {
  assert.deepEqual([a.width, a.height], [b.width, b.height], "the picture's size");
  let different = 0;
  for (let i = 0; i < a.rgb.length; i += 3) {
    for (let c = 0; c < 3; c++) {
      if (Math.abs(a.rgb[i + c] - b.rgb[i + c]) > CHANNEL_SLACK) {
        different++;
        break;
      }
    }
  }
  return different / (a.width * a.height);
}

let server, browser;
before(async () => {
  server = await serve(siteDir, { extra: { "/tapes/": tapesDir, "/test/": here } });
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

for (const name of programs) {
  test(`${name}: the tape replays through WebGL with the desktop's pictures`, async () => {
    assert.ok(existsSync(path.join(siteDir, name, `${name}.wasm`)), `${name} is not built`);
    const references = readdirSync(tapesDir).filter(
      (f) => f.startsWith(`${name}-`) && f.endsWith(".png"));
    assert.ok(references.length > 0, `no reference pictures for ${name} in tapes/`);
    const frames = references.map((f) => Number(f.slice(name.length + 1, -4)));
    const sums = readFileSync(path.join(tapesDir, `${name}.sums`), "utf8");
    const recorded = Math.max(...sums.trim().split("\n").map((l) => Number(l.split(/\s+/)[0])));
    const page = await browser.newPage();
    const log = collectConsole(page);
    try {
      await page.goto(`${server.url}test/gl_replay.html?name=${name}&frames=${frames.join(",")}`);
      const result = await waitDone(page, 240000);
      const why = `\n${result.error || ""}\n${log.slice(-20).join("\n")}`;
      assert.equal(result.exitStatus, 0, `the replay ended with status ${result.exitStatus}${why}`);
      const replayed = Math.max(0, ...(result.checksums || "").trim().split("\n")
        .map((l) => Number(l.split(/\s+/)[0]) || 0));
      assert.equal(replayed, recorded, `frames replayed${why}`);
      for (const reference of references) {
        const bytes = await page.evaluate((file) => {
          try {
            return Array.from(Module.FS.readFile(`/tmp/${file}`)); // eslint-disable-line no-undef
          } catch (e) {
            return null;
          }
        }, reference);
        assert.ok(bytes, `${reference} was not captured${why}`);
        const share = differingShare(readPng(Buffer.from(bytes)),
                                     readPng(readFileSync(path.join(tapesDir, reference))));
        console.log(`${name}: ${reference}: ${(share * 100).toFixed(3)}% of the pixels differ ` +
                    `by more than ${CHANNEL_SLACK}`);
        assert.ok(share <= DIFFERENT_SHARE,
                  `${reference}: ${(share * 100).toFixed(2)}% of the pixels differ from the desktop's`);
      }
      console.log(`${name}: ${recorded} frames replayed; ${references.length} pictures match`);
    } finally {
      await page.close();
    }
  });
}
