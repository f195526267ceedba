#!/usr/bin/python3
"""The web edition without the network, and installable.

The built site is copied and served on 127.0.0.1. After one visit and one
run, the browser's network is switched off and the server stopped: the page
must load again from its service worker's cache and convert the same files
to the same bytes. The page must be installable as an app (Chromium finds
no fault in its manifest and icon). Then a new build of the site (a changed
file, and the cache name the site step makes from the files) is served on
the same address: the next load must end on the new build's page, with the
old build's cache gone. No request may leave 127.0.0.1 and the browser's
console must stay free of errors.

  offline_test.py SITE NATIVE_BUILD
    SITE          the built web folder (build-web/site)
    NATIVE_BUILD  a native build with krivelan_examples (build-release)
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import browser  # noqa: E402

site, native_build = (os.path.abspath(p) for p in sys.argv[1:3])
precache = os.path.join(os.path.dirname(__file__), "..", "..", "..", "src", "platform", "web", "precache.cmake")
check = browser.Checks()


def convert_and_save(page, url, files, downloads):
    """The XI files of a run of the page on files, saved one by one."""
    page.open(url, files)
    check(page.convert("*.*", "") == "done", f"{url}: the run did not finish")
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
    server = browser.serve(copy)
    port = server.server_port
    url = f"http://127.0.0.1:{port}/index.html"
    driver = browser.start_browser(downloads)
    try:
        page = browser.Page(driver, url)
        print("== online", flush=True)
        online = convert_and_save(page, url, files, downloads)
        check(online, "online: no XI files")
        wait_until_kept(page)
        if browser.ENGINE.devtools:  # only Chromium says why a page cannot be installed
            errors = driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})["installabilityErrors"]
            check(not errors, f"the page cannot be installed: {errors}")
        first_caches = caches(page)
        check(len(first_caches) == 1, f"online: the caches {first_caches}")

        print("== offline", flush=True)
        set_offline(driver, True)
        server.shutdown()
        server.server_close()
        offline = convert_and_save(page, url, files, downloads)
        check(offline == online, f"offline: XI files {sorted(offline)} differ from the ones made online")

        print("== a new build", flush=True)
        set_offline(driver, False)
        index = os.path.join(copy, "index.html")
        with open(index, encoding="utf-8") as page_file:
            text = page_file.read()
        with open(index, "w", encoding="utf-8") as page_file:
            page_file.write(text.replace("<h1>KRIVELAN</h1>", '<h1 data-build="new">KRIVELAN</h1>'))
        subprocess.run(["cmake", f"-DSITE={copy}", "-P", precache], check=True)
        server = browser.serve(copy, port=port)
        page.open(url)
        new_build = "return document.querySelector('h1').dataset.build === 'new'"
        try:
            page.wait_for(lambda: driver.execute_script(new_build), 60, "the new build's page")
        except TimeoutError as error:
            check(False, f"a new build: {error}")
        page.wait_for(lambda: len(caches(page)) == 1 and caches(page) != first_caches, 60, "the new build's cache")
        again = convert_and_save(page, url, files, downloads)
        check(again == online, "a new build: its XI files differ")

        check.stayed_on_machine(page)
    finally:
        browser.end_session(driver, [server], [work])
    return check.status("the web edition works offline and takes a new build on the next load")


if __name__ == "__main__":
    sys.exit(main())
