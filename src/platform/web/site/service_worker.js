// The page's service worker: it keeps the page's own files in one cache per
// build, so that after one visit the page opens and converts without the
// network. The site step puts the line that sets PRECACHE in front of this
// file: the cache's name, made from a hash of the build's files, and the
// files. A new build is a new service worker, which fills its own cache and
// takes the old one away; the page then loads again from the new cache.
/* global PRECACHE */

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(PRECACHE.cache);
    // Past the browser's HTTP cache, so that the cache holds this build's files.
    await cache.addAll(PRECACHE.files.map((file) => new Request(file, {cache: "reload"})));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name !== PRECACHE.cache && name.startsWith(PRECACHE.prefix)) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The folder itself is the page.
function cachedUrl(request) {
  const url = new URL(request.url);
  url.search = "";
  if (url.pathname.endsWith("/")) url.pathname += "index.html";
  return url.href;
}

self.addEventListener("fetch", (event) => {
  const {request} = event;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(PRECACHE.cache);
    return (await cache.match(cachedUrl(request))) ?? fetch(request);
  })());
});
