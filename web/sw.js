// Keeps the site working offline. Every file is fetched from the network while there is one
// (so a new build shows at once) and kept; without a network the kept copy is served, with the
// headers it came with, the cross-origin isolation ones included. The gallery and the shared
// files are kept when the worker installs; a demo page hands over the names of the files it
// loaded before the worker took charge of it.
"use strict";
const CACHE = "easel-site-{{version}}";
const SHARED = {{shared}};  // relative to this file: the site's root

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => Promise.all(SHARED.map((url) => cache.add(url).catch(() => {}))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith("easel-site-") && k !== CACHE)
      .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// Same-origin http(s) only: not blob: or data: URLs, nothing from elsewhere.
function ours(url) {
  return url.startsWith(`${self.location.origin}/`);
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || !ours(request.url) || request.headers.has("range")) return;
  event.respondWith(networkThenKept(request));
});

async function networkThenKept(request) {
  const cache = await caches.open(CACHE);
  try {
    const response = await fetch(request);
    if (response.status === 200) keep(cache, request, response.clone());
    return response;
  } catch (offline) {
    // A page is the same page whatever its query (?pace=fast, ?replay=...).
    const kept = await cache.match(request, { ignoreSearch: request.mode === "navigate" });
    if (kept) return kept;
    throw offline;
  }
}

// Keeps a response unless the kept copy is the same file (same date and length): the fonts
// and programs are large, and most loads fetch what is already kept.
async function keep(cache, request, response) {
  const kept = await cache.match(request);
  const same = (name) => kept && kept.headers.get(name) === response.headers.get(name);
  if (kept && response.headers.get("last-modified") && same("last-modified") && same("content-length")) return;
  await cache.put(request, response).catch(() => {});
}

// { keep: [absolute URLs] } from a page: fetches and keeps those not kept yet, then answers
// { kept: n } (n: how many of them are now kept).
self.addEventListener("message", (event) => {
  const urls = event.data && Array.isArray(event.data.keep) ? event.data.keep : null;
  if (!urls) return;
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    let kept = 0;
    for (const url of new Set(urls.filter(ours))) {
      if (await cache.match(url)) {
        kept++;
        continue;
      }
      try {
        const response = await fetch(url);
        if (response.status === 200) {
          await cache.put(url, response);
          kept++;
        }
      } catch { /* gone offline meanwhile: kept next time */ }
    }
    if (event.source) event.source.postMessage({ kept });
  })());
});
