// The service worker's answers to the page's requests, under Node's test
// runner with stand-ins for the browser's caches and network: a file of the
// build from its cache, and the network's answer when the cache has gone
// (a newer build's worker deleted it while a page of this one was loading)
// or cannot be read, without making the deleted cache again.
//   node --test tests/platform/web/service_worker_test.mjs
import assert from "node:assert/strict";
import test from "node:test";

const ORIGIN = "https://example.org";
const CACHE = "krivelan-this-build";

// The browser's caches: name -> (address -> body); failing makes every call fail.
const stored = new Map();
let failing = false;
globalThis.caches = {
  async match(address, {cacheName} = {}) {
    if (failing) throw new Error("the cache cannot be read");
    const body = stored.get(cacheName)?.get(address);
    return body === undefined ? undefined : new Response(body);
  },
  async open(name) {
    if (failing) throw new Error("the cache cannot be read");
    if (!stored.has(name)) stored.set(name, new Map());
    const cache = stored.get(name);
    return {match: async (address) => (cache.has(address) ? new Response(cache.get(address)) : undefined)};
  },
};
globalThis.fetch = async (request) => new Response(`network: ${new URL(request.url).pathname}`);

const listeners = new Map();
globalThis.self = {
  location: new URL(`${ORIGIN}/`),
  addEventListener: (type, listener) => listeners.set(type, listener),
};
globalThis.PRECACHE = {cache: CACHE, prefix: "krivelan-", files: {}};
await import("../../../src/page/service_worker.js");

// What the worker answers a GET of path, as text; null when it leaves the
// request to the browser.
async function answer(path) {
  let responding = null;
  listeners.get("fetch")({
    request: new Request(`${ORIGIN}${path}`),
    respondWith: (promise) => { responding = promise; },
  });
  return responding && (await (await responding).text());
}

test("a file of the build comes from its cache, the page's folder as index.html, others from the network", async () => {
  stored.set(CACHE, new Map([[`${ORIGIN}/index.html`, "the page"], [`${ORIGIN}/worker/worker.js`, "the worker"]]));
  assert.equal(await answer("/worker/worker.js"), "the worker");
  assert.equal(await answer("/?pattern=x"), "the page");
  assert.equal(await answer("/elsewhere.js"), "network: /elsewhere.js");
});

test("with its cache deleted by a newer build, the network answers and the cache is not made again", async () => {
  stored.clear();
  assert.equal(await answer("/worker/worker.js"), "network: /worker/worker.js");
  assert.deepEqual([...stored.keys()], [], "the deleted cache was made again");
});

test("a cache that cannot be read leaves the answer to the network", async () => {
  stored.set(CACHE, new Map([[`${ORIGIN}/index.html`, "the page"]]));
  failing = true;
  try {
    assert.equal(await answer("/index.html"), "network: /index.html");
  } finally {
    failing = false;
  }
});
