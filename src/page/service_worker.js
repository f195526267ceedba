// The page's service worker: it keeps the page's own files in one cache per
// build, so that after one visit the page opens and converts without the
// network. The site step puts the line that sets PRECACHE in front of this
// file: the cache's name, made from a hash of the build's files, and each
// file with the hash of its content. A new build is a new service worker,
// which fills its own cache and takes the old one away; the page then loads
// again from the new cache.
/* global PRECACHE */

// The page has just loaded most of these files, so the browser's HTTP cache
// holds them: a copy there is taken when its hash says it is this build's
// file, and any other file is fetched past the HTTP cache. The page loaded
// as its folder is index.html too.
async function thisBuilds(file, integrity) {
  const copies = file === "index.html" ? ["./", file] : [file];
  for (const copy of copies) {
    try {
      return await fetch(new Request(copy, {cache: "only-if-cached", mode: "same-origin", integrity}));
    } catch {
      // Not held, or another build's.
    }
  }
  return fetch(new Request(file, {cache: "reload"}));
}

async function keep(cache, file, integrity) {
  const response = await thisBuilds(file, integrity);
  if (!response.ok) throw new TypeError(`${file}: ${response.status}`);
  await cache.put(file, response);
}

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(PRECACHE.cache);
    try {
      await Promise.all(Object.entries(PRECACHE.files).map(([file, integrity]) => keep(cache, file, integrity)));
    } catch (error) {
      // No half-filled cache is left behind for the next try.
      await caches.delete(PRECACHE.cache);
      throw error;
    }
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

// A newer build's service worker deletes this build's cache while a page of
// this one may still be loading: a lookup then finds nothing (and must not
// make the cache again, as opening it would), and the network answers.
async function cachedResponse(request) {
  try {
    return await caches.match(cachedUrl(request), {cacheName: PRECACHE.cache});
  } catch {
    return undefined;
  }
}

self.addEventListener("fetch", (event) => {
  const {request} = event;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => (await cachedResponse(request)) ?? fetch(request))());
});
