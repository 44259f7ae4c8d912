// Keeps the site, so the page loads and works with the network off after one visit. The
// network comes first (a new build is seen at once); the kept copy when it cannot be reached.
"use strict";
const keptSite = "ravelpix-site";
const siteFiles = ["./", "index.html", "page.js", "ravelpix.js", "ravelpix.wasm", "ravelpix.svg", "manifest.webmanifest"];

self.addEventListener("install", (event) => {
  // What the first visit just fetched is taken from the browser's cache, not fetched again.
  event.waitUntil(caches.open(keptSite)
    .then((cache) => cache.addAll(siteFiles.map((file) => new Request(file, { cache: "force-cache" }))))
    .then(() => self.skipWaiting()));
});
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
  }).catch(() => caches.match(request, { ignoreSearch: true }).then((kept) => kept || Response.error())));
});
