// The web site measured in headless Chromium: for each demo page the time from asking for the
// page to its first frame on the canvas (median of cold loads: each in a fresh browser context,
// no cache, no service worker), its frames a second at the default pace and with ?pace=fast,
// and the size of its files, raw and gzip-compressed; then the files all pages share.
//
//   node bench/web_pages.mjs [--loads 5] [--seconds 2] [name ...]   (site: $EASEL_SITE_DIR,
//                                                                    default build/web/site)
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { serve, launch, siteDir as SITE, sourceDir } from "../tests/web/lib.mjs";

const PROGRAMS = JSON.parse(fs.readFileSync(path.join(sourceDir, "programs/programs.json"), "utf8")).programs;

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i < 0 ? fallback : Number(args.splice(i, 2)[1]);
};
const loads = option("--loads", 5);
const seconds = option("--seconds", 2);
const wanted = args.length ? args : PROGRAMS.map((p) => p.name);

// Raw and gzip bytes of the files under dir (recursively) whose name passes keep.
function sizes(dir, keep = () => true) {
  let raw = 0, gzip = 0;
  for (const entry of fs.readdirSync(dir, { withFileTypes: true, recursive: true })) {
    if (!entry.isFile() || !keep(entry.name)) continue;
    const data = fs.readFileSync(path.join(entry.parentPath ?? entry.path, entry.name));
    raw += data.length;
    gzip += zlib.gzipSync(data, { level: 9 }).length;
  }
  return { raw, gzip };
}
const kb = (n) => `${(n / 1024).toFixed(0)} KB`;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// A cold load: a browser with a fresh profile (nothing cached, no service worker yet).
async function firstFrame(url) {
  const browser = await launch();
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.easelPage && window.easelPage.firstFrameMs !== null,
    null, { timeout: 60000 });
  const ms = await page.evaluate(() => window.easelPage.firstFrameMs);
  await browser.close();
  return ms;
}

async function framesPerSecond(url) {
  const browser = await launch();
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.easel && window.easel.frames > 0, null, { timeout: 60000 });
  const at = () => page.evaluate(() => [performance.now(), window.easel.state().frames, window.easel.frames]);
  const [t0, f0, s0] = await at();
  await page.waitForTimeout(seconds * 1000);
  const [t1, f1, s1] = await at();
  await browser.close();
  return { program: ((f1 - f0) * 1000) / (t1 - t0), shown: ((s1 - s0) * 1000) / (t1 - t0) };
}

const server = await serve(SITE);
try {
  console.log(`${loads} cold loads per page, frames/s over ${seconds} s; sizes of <name>/ (raw, gzip)`);
  console.log("demo            first frame (median, min-max)   frames/s 60 | fast   size");
  for (const name of wanted) {
    if (!fs.existsSync(path.join(SITE, name, `${name}.js`))) {
      console.log(`${name.padEnd(15)} not in the site`);
      continue;
    }
    const url = `${server.url}${name}/index.html`;
    const times = [];
    for (let i = 0; i < loads; i++) times.push(await firstFrame(url));
    const paced = await framesPerSecond(url);
    const fast = await framesPerSecond(`${url}?pace=fast`);
    const size = sizes(path.join(SITE, name), (f) => f !== "index.html");
    console.log(`${name.padEnd(15)} ${median(times).toFixed(0).padStart(5)} ms ` +
      `(${Math.min(...times).toFixed(0)}-${Math.max(...times).toFixed(0)})`.padEnd(25) +
      `${paced.program.toFixed(0).padStart(6)} | ${fast.program.toFixed(0).padEnd(8)}` +
      `${kb(size.raw)}, ${kb(size.gzip)}`);
  }
  const shared = sizes(path.join(SITE, "shared"));
  console.log(`shared/ (all pages): ${kb(shared.raw)}, ${kb(shared.gzip)} gzip`);
} finally {
  await server.close();
}
