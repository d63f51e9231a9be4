// What the browser tests share: a static server for the site with the headers a page with
// threads needs (cross-origin isolation), and Chromium driven by playwright-core.
//
//   const server = await serve(siteDir, { extra: { "/tapes/": tapesDir } });
//   const browser = await launch();
//   const page = await browser.newPage();
//   await page.goto(server.url + "blackhole/index.html");
//   ...; await browser.close(); await server.close();
//
// EASEL_SITE_DIR (default build/web/site), EASEL_CHROMIUM (default /usr/bin/chromium).
import { createServer } from "node:http";
import { createReadStream } from "node:fs";
import { stat, mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { createRequire } from "node:module";

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = path.resolve(here, "..", "..");
export const siteDir = path.resolve(
  process.env.EASEL_SITE_DIR || path.join(sourceDir, "build", "web", "site"),
);

const require = createRequire(path.join(sourceDir, "package.json"));
const { chromium } = require("playwright-core");

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".css": "text/css; charset=utf-8",
  ".png": "image/png",
  ".json": "application/json",
  ".svg": "image/svg+xml",
  ".webmanifest": "application/manifest+json",
};

// The headers every response carries: without them the page has no SharedArrayBuffer.
export const ISOLATION = {
  "Cross-Origin-Opener-Policy": "same-origin",
  "Cross-Origin-Embedder-Policy": "require-corp",
  "Cross-Origin-Resource-Policy": "same-origin",
};

// Serves root (and each extra URL prefix from its own directory) on 127.0.0.1, a free port.
// Resolves to { url, close() }; url ends with "/".
export async function serve(root, { extra = {} } = {}) {
  const mounts = Object.entries(extra).sort((a, b) => b[0].length - a[0].length);
  const server = createServer(async (req, res) => {
    let file = null;
    try {
      const urlPath = decodeURIComponent(new URL(req.url, "http://x").pathname);
      let base = root, rest = urlPath;
      for (const [prefix, dir] of mounts) {
        if (urlPath.startsWith(prefix)) {
          base = dir;
          rest = urlPath.slice(prefix.length - 1);
          break;
        }
      }
      file = path.join(base, path.normalize(rest));
      if (!file.startsWith(path.resolve(base))) throw new Error("outside");
      let info = await stat(file);
      if (info.isDirectory()) {
        file = path.join(file, "index.html");
        info = await stat(file);
      }
      res.writeHead(200, {
        ...ISOLATION,
        "Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
        "Content-Length": info.size,
        "Cache-Control": "no-store",
      });
      if (req.method === "HEAD") return res.end();
      createReadStream(file).pipe(res);
    } catch (e) {
      res.writeHead(404, { ...ISOLATION, "Content-Type": "text/plain" });
      res.end("not found\n");
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

export const CHROMIUM_ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

// Chromium, headless, with a fresh profile removed again at close. options: more of
// playwright's context options (hasTouch, viewport, ...).
export async function launch({ args = [], options = {} } = {}) {
  const profile = await mkdtemp(path.join(tmpdir(), "easel-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.EASEL_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: [...CHROMIUM_ARGS, ...args],
    ...options,
  });
  return {
    context,
    newPage: () => context.newPage(),
    close: async () => {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

// The page's messages, kept for a failure's explanation.
export function collectConsole(page) {
  const lines = [];
  page.on("console", (m) => lines.push(`[${m.type()}] ${m.text()}`));
  page.on("pageerror", (e) => lines.push(`[pageerror] ${e.message}`));
  return lines;
}

// Waits until window.easel.done (or the timeout), and returns window.easel's plain fields.
export async function waitDone(page, timeoutMs) {
  await page.waitForFunction(() => window.easel && window.easel.done === true, null, {
    timeout: timeoutMs,
    polling: 100,
  });
  return page.evaluate(() => {
    const e = window.easel;
    return {
      exitStatus: e.exitStatus, checksums: e.checksums, error: e.error, frames: e.frames,
      output: e.output, errors: e.errors,
    };
  });
}
