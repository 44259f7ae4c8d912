// Keeps the site, so the page loads and works with the network off after one visit (after two
// in a browser whose service worker has no HTTP cache to take the page from). The network comes first (a new build is seen at once); the kept copy when it cannot be reached.
"use strict";
const keptSite = "ravelpix-site";
// The page has kept its program (page.js) already; what else the first visit fetched is taken
// from the browser's HTTP cache, not fetched again. The page itself (asked for as ./ or
// index.html, perhaps with a query), its script and its icon were fetched by the browser: where
// it has no cache to take them from, they are kept when the next visit fetches them. The
// manifest, which a browser may not have asked for yet, is fetched if it must be.
const keptFiles = [["page.js", "only-if-cached"], ["ravelpix.svg", "only-if-cached"], ["ravelpix.js", "force-cache"],
                   ["ravelpix.wasm", "force-cache"], ["manifest.webmanifest", "force-cache"]];

async function keepSite() {
  const cache = await caches.open(keptSite);
  const pages = await self.clients.matchAll({ includeUncontrolled: true, type: "window" });
  const wanted = [...keptFiles.map(([file, mode]) => [file, file, mode]),
                  ["index.html", pages.length ? pages[0].url : "./", "only-if-cached"]];
  await Promise.all(wanted.map(async ([name, address, mode]) => {
    if (await cache.match(name)) return;
    const response = await fetch(new Request(address, { cache: mode, mode: "same-origin" })).catch(() => null);
    if (response && response.ok) await cache.put(name, response);
  }));
}

self.addEventListener("install", (event) => event.waitUntil(keepSite().then(() => self.skipWaiting())));
self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(keptSite).then((cache) => cache.put(request, copy)));
    }
    return response;
  }).catch(async () => (await caches.match(request, { ignoreSearch: true })) ||
                       (request.mode === "navigate" && await caches.match("index.html")) || Response.error()));
});
