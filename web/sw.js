// Keeps the site, so the page loads and works with the network off after one visit. The
// network comes first (a new build is seen at once); the kept copy when it cannot be reached.
"use strict";
const keptSite = "ravelpix-site";
const siteFiles = ["page.js", "ravelpix.js", "ravelpix.wasm", "ravelpix.svg", "manifest.webmanifest"];

// The page has kept its program (page.js); the rest of what the first visit fetched is taken
// from the browser's cache where it has one, not fetched again. The page itself, asked for as
// ./ or index.html, perhaps with a query, is kept as index.html.
async function keepSite() {
  const cache = await caches.open(keptSite);
  const pages = await self.clients.matchAll({ includeUncontrolled: true, type: "window" });
  const wanted = [...siteFiles.map((file) => [file, file]), ["index.html", pages.length ? pages[0].url : "./"]];
  await Promise.all(wanted.map(async ([name, address]) => {
    if (await cache.match(name)) return;
    const response = await fetch(new Request(address, { cache: "force-cache" }));
    if (!response.ok) throw new Error(`${address}: ${response.status}`);
    await cache.put(name, response);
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
