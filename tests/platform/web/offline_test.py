#!/usr/bin/python3
"""The web edition without the network, and installable.

The built site is copied and served on 127.0.0.1. After one visit of its
folder and one run, the service worker's cache must hold every file of the
site as served, and the server must have sent each file once (the page as
the folder): the service worker takes what the page has loaded from the
browser's HTTP cache. Then the browser's network
is switched off and the server stopped: the page must load again from its
service worker's cache and convert the same files to the same bytes. The
page must be installable as an app (Chromium finds no fault in its
manifest and icon). Then a new build of the site (a changed page and worker
script, and the cache name the site step makes from the files) is served on
the same address: the next load must end on the new build's page, with the
old build's cache gone and the new one holding the new build's files, of
which only the changed ones were sent again. No request may leave 127.0.0.1
and the browser's console must stay free of errors. Last, on another origin
whose server lacks a file, the service worker's install must fail and leave
no cache behind.

  offline_test.py SITE NATIVE_BUILD
    SITE          the built web folder (build-web/site)
    NATIVE_BUILD  a native build with krivelan_examples (build-release)
"""
import collections
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import browser  # noqa: E402

site, native_build = (os.path.abspath(p) for p in sys.argv[1:3])
precache = os.path.join(os.path.dirname(__file__), "..", "..", "..", "src", "page", "precache.cmake")
check = browser.Checks()


class CountingHandler(browser.QuietHandler):
    """Counts the files the server sends in full (not the answers that a
    copy the browser holds is still current), path by path, the folder as
    "./"."""
    sent = collections.Counter()

    def send_response(self, code, message=None):
        if code == 200:
            self.sent[self.path.split("?")[0][1:] or "./"] += 1
        super().send_response(code, message)


def site_files(folder):
    """Every file below folder but the service worker, as the SHA-256 of its
    content by its path there."""
    hashes = {}
    for parent, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(parent, name)
            with open(path, "rb") as file:
                hashes[os.path.relpath(path, folder)] = hashlib.sha256(file.read()).hexdigest()
    del hashes["service_worker.js"]
    return hashes


def cached_files(page):
    """The service worker's one cache, as the SHA-256 of each response's
    body by its path below the site."""
    return page.driver.execute_async_script("""
        const done = arguments[0];
        (async () => {
          const names = await caches.keys();
          if (names.length !== 1) return `the caches ${names}`;
          const cache = await caches.open(names[0]);
          const hashes = {};
          for (const request of await cache.keys()) {
            const body = await (await cache.match(request)).arrayBuffer();
            const hash = new Uint8Array(await crypto.subtle.digest("SHA-256", body));
            hashes[new URL(request.url).pathname.slice(1)] =
                [...hash].map((byte) => byte.toString(16).padStart(2, "0")).join("");
          }
          return hashes;
        })().then(done, (error) => done(String(error)));""")


def check_kept(page, folder, sent, when):
    """The cache holds every file of folder as it is, and the server sent
    each path of sent once and no other (the service worker aside)."""
    kept = cached_files(page)
    expected = site_files(folder)
    if check(isinstance(kept, dict), f"{when}: {kept}"):
        missing = sorted(expected.keys() - kept.keys())
        extra = sorted(kept.keys() - expected.keys())
        stale = sorted(path for path in expected.keys() & kept.keys() if kept[path] != expected[path])
        check(not (missing or extra or stale),
              f"{when}: the cache lacks {missing}, holds as well {extra} and other builds' {stale}")
    sent_again = {path: count for path, count in CountingHandler.sent.items() if path != "service_worker.js"}
    if browser.ENGINE_NAME != "chromium":
        # WebKit lets a service worker take no copy from the HTTP cache, and
        # Firefox not every one (here 37 files were sent for 33): what it
        # cannot take, it fetches again, as before.
        print(f"{when}: the server sent {sum(sent_again.values())} files for {len(sent)}", flush=True)
        return
    check(sent_again == dict.fromkeys(sent, 1), f"{when}: the server sent {sent_again}, not each of {sorted(sent)} once")


def failed_install(page):
    """How an install of the page's service worker ends ("redundant" when
    it fails), and the caches then left."""
    return page.driver.execute_async_script("""
        const done = arguments[0];
        navigator.serviceWorker.register("service_worker.js").then((registration) => {
          const worker = registration.installing ?? registration.waiting ?? registration.active;
          const ended = () => ["redundant", "activated"].includes(worker.state);
          const report = () => caches.keys().then((names) => done([worker.state, names]));
          if (ended()) report();
          else worker.addEventListener("statechange", () => ended() && report());
        }, (error) => done([String(error), []]));""")


def convert_and_save(page, files, downloads):
    """The XI files of a run of the open page on files, saved one by one."""
    page.pick(files)
    check(page.convert("*.*", "") == "done", f"{page.driver.execute_script('return location.href')}: the run did not finish")
    for name in os.listdir(downloads):
        os.remove(os.path.join(downloads, name))
    page.save_each(downloads)
    return {name: open(browser.wait_for_download(downloads, name), "rb").read() for name in page.output_names()}


def wait_until_kept(page):
    """Until the service worker has kept the site and serves the page."""
    page.wait_for(lambda: page.driver.execute_script("return Boolean(navigator.serviceWorker.controller)"), 60,
                  "the service worker")


def caches(page):
    return page.driver.execute_async_script("caches.keys().then(arguments[0])")


def set_offline(driver, offline):
    """Switches Chromium's network off or on; in the other engines the
    stopped server alone stands for the lost network."""
    if not browser.ENGINE.devtools:
        return
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.emulateNetworkConditions", {"offline": offline, "latency": 0,
                                                                "downloadThroughput": -1, "uploadThroughput": -1})


def main():
    work = tempfile.mkdtemp(prefix="krivelan-offline-")
    copy, fixtures, downloads = (os.path.join(work, name) for name in ("site", "files", "downloads"))
    shutil.copytree(site, copy)
    os.mkdir(downloads)
    os.mkdir(fixtures)
    subprocess.run([os.path.join(native_build, "krivelan_examples"), fixtures], check=True)
    files = sorted(os.path.join(fixtures, name) for name in os.listdir(fixtures))
    server = browser.serve(copy, CountingHandler)
    port = server.server_port
    # The folder, as a visitor opens it: the service worker keeps it as index.html.
    url = f"http://127.0.0.1:{port}/"
    # Another origin, whose service worker cannot keep the site.
    missing = browser.serve(copy, browser.without("icon.svg"))
    driver = browser.start_browser(downloads)
    try:
        # The first visit, not cut short by another load: the worker's files
        # are still coming when the page has loaded.
        page = browser.Page(driver, url)
        print("== online", flush=True)
        online = convert_and_save(page, files, downloads)
        check(online, "online: no XI files")
        wait_until_kept(page)
        check_kept(page, copy, ["./", *site_files(copy).keys() - {"index.html"}], "online")
        if browser.ENGINE.devtools:  # only Chromium says why a page cannot be installed
            errors = driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})["installabilityErrors"]
            check(not errors, f"the page cannot be installed: {errors}")
        first_caches = caches(page)
        check(len(first_caches) == 1, f"online: the caches {first_caches}")

        print("== offline", flush=True)
        set_offline(driver, True)
        server.shutdown()
        server.server_close()
        page.open(url)
        offline = convert_and_save(page, files, downloads)
        check(offline == online, f"offline: XI files {sorted(offline)} differ from the ones made online")

        print("== a new build", flush=True)
        set_offline(driver, False)
        # The browser's HTTP cache still holds the old build's page and worker script.
        index = os.path.join(copy, "index.html")
        with open(index, encoding="utf-8") as page_file:
            text = page_file.read()
        with open(index, "w", encoding="utf-8") as page_file:
            page_file.write(text.replace("<h1>KRIVELAN</h1>", '<h1 data-build="new">KRIVELAN</h1>'))
        with open(os.path.join(copy, "worker", "worker.js"), "a", encoding="utf-8") as worker_file:
            worker_file.write("\n// a new build\n")
        subprocess.run(["cmake", f"-DSITE={copy}", "-P", precache], check=True)
        CountingHandler.sent.clear()
        server = browser.serve(copy, CountingHandler, port=port)
        page.open(url)
        new_build = "return document.querySelector('h1').dataset.build === 'new'"
        try:
            page.wait_for(lambda: driver.execute_script(new_build), 60, "the new build's page")
        except TimeoutError as error:
            check(False, f"a new build: {error}")
        page.wait_for(lambda: len(caches(page)) == 1 and caches(page) != first_caches, 60, "the new build's cache")
        check_kept(page, copy, ["index.html", "worker/worker.js"], "a new build")
        page.open(url)
        again = convert_and_save(page, files, downloads)
        check(again == online, "a new build: its XI files differ")

        check.stayed_on_machine(page)

        # Last, as the missing file's loads are errors in the console.
        print("== a file missing", flush=True)
        page.open(f"http://127.0.0.1:{missing.server_port}/index.html")
        state, left = failed_install(page)
        check(state == "redundant" and not left, f"a file missing: the install ended {state}, leaving the caches {left}")
    finally:
        browser.end_session(driver, [server, missing], [work])
    return check.status("the web edition works offline and takes a new build on the next load")


if __name__ == "__main__":
    sys.exit(main())
