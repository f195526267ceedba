"""The web edition in headless Chromium: the built folder served on
127.0.0.1, the page driven through Selenium, and what the page shows read
back from its elements."""
import functools
import http.server
import json
import os
import shutil
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript"}

    def log_message(self, *arguments):
        pass


class IsolatingHandler(QuietHandler):
    """Makes the page cross-origin isolated, which the browser asks before it
    measures the page's memory (performance.measureUserAgentSpecificMemory)."""

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()


class ShortOfRoomHandler(QuietHandler):
    """Serves the worker with a stand-in for a browser out of room for Blobs:
    every read of a Blob (not a picked File) larger than KEPT_BYTES fails, as
    reads of the Blobs a browser could not keep do."""
    KEPT_BYTES = 50000

    def do_GET(self):
        if self.path.split("?")[0] != "/worker/worker.js":
            super().do_GET()
            return
        with open(os.path.join(self.directory, "worker", "worker.js"), "rb") as worker:
            body = f"""(() => {{
    const slice = Blob.prototype.slice;
    Blob.prototype.slice = function (...range) {{
        const part = slice.apply(this, range);
        if (!(this instanceof File) && this.size > {self.KEPT_BYTES}) {{
            part.arrayBuffer = () => Promise.reject(new DOMException("no room", "NotReadableError"));
        }}
        return part;
    }};
}})();
""".encode() + worker.read()
        self.send_response(200)
        self.send_header("Content-Type", "text/javascript")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def serve(folder, handler=QuietHandler):
    """A static web server for folder on a free port of 127.0.0.1."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(handler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def find_chromium():
    for name in (os.environ.get("KRIVELAN_CHROMIUM"), "chromium", "chromium-browser", "google-chrome"):
        if name and shutil.which(name):
            return shutil.which(name)
    raise RuntimeError("no Chromium found on PATH (or set KRIVELAN_CHROMIUM)")


# Lets a measurement of the page's memory start at once instead of at the
# browser's next idle time, seconds later.
MEASURE_MEMORY_AT_ONCE = "--enable-blink-features=ForceEagerMeasureMemory"


def start_browser(downloads, extra_flags=()):
    options = Options()
    options.binary_location = find_chromium()
    # No connections of Chromium's own: the machine may have no network, and
    # any request the page makes must be its own.
    for flag in ("--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-default-apps",
                 "--window-size=1100,1300",
                 # Any name but 127.0.0.1 fails to resolve, so nothing can
                 # reach another machine even by mistake.
                 "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1"):
        options.add_argument(flag)
    for flag in extra_flags:
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to start as root otherwise
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                              "download.prompt_for_download": False})
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                              options=options)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    return driver


class Page:
    def __init__(self, driver, url):
        self.driver = driver
        self.open(url)

    def open(self, url, paths=()):
        """Loads url afresh and picks paths. A fresh page is also a fresh
        count of its downloads: after several in a row, Chromium takes a
        page's further downloads for unwanted ones and, headless, drops them
        without a word."""
        self.driver.get(url)
        self.wait_for(lambda: self.driver.execute_script("return document.readyState") == "complete")
        if paths:
            self.pick(paths)

    def wait_for(self, condition, seconds=600, what="the page"):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if condition():
                return
            time.sleep(0.05)
        messages = [entry["message"] for entry in self.driver.get_log("browser")]
        raise TimeoutError(f"{what} did not get there in {seconds} s; the browser's console said: {messages[-20:]}")

    def pick(self, paths):
        self.driver.find_element(By.ID, "pick-files").send_keys("\n".join(paths))

    def pick_folder(self, path):
        self.driver.find_element(By.ID, "pick-folder").send_keys(path)

    def convert(self, pattern, percent, seconds=600):
        for field, value in (("pattern", pattern), ("percent", percent)):
            box = self.driver.find_element(By.ID, field)
            box.clear()
            if value:
                box.send_keys(value)
        self.driver.find_element(By.ID, "convert").click()
        self.wait_for(lambda: self.state() in ("done", "failed"), seconds, "the conversion")
        return self.state()

    def state(self):
        return self.driver.execute_script("return document.body.dataset.state || ''")

    def grid(self):
        """Every row of the console, scrolled-off ones first, as (characters, colours)."""
        rows = self.driver.execute_script("""
            return [...document.querySelectorAll('#screen .row')].map(row => [...row.children].map(span =>
                [span.textContent, span.className === 'cd' ? -1 : Number(span.className.slice(1))]));""")
        cells = []
        for spans in rows:
            characters = "".join(text for text, _ in spans)
            colours = [colour for text, colour in spans for _ in text]
            cells.append((characters, colours))
        return cells

    def output_names(self):
        return [button.text.removeprefix("Save ") for button in
                self.driver.find_elements(By.CSS_SELECTOR, "#outputs button")]

    def save_each(self):
        for button in self.driver.find_elements(By.CSS_SELECTOR, "#outputs button"):
            button.click()

    def save_all_as_zip(self):
        # Chromium can write into a folder, but a headless one cannot ask for
        # it: the page then takes the other way, a ZIP archive.
        self.driver.execute_script("window.showDirectoryPicker = undefined;")
        self.driver.find_element(By.ID, "save-all").click()

    def requests(self):
        """The addresses of every request the page and its worker made."""
        urls = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message.get("method") == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
        return urls

    def console_errors(self):
        return [entry["message"] for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]


def renderer_memory_kib():
    """The resident memory of Chromium's renderer processes, where the page
    and its workers run: the garbage the collector has not yet taken back
    included."""
    total = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                if b"--type=renderer" not in cmdline.read():
                    continue
            with open(f"/proc/{pid}/status") as status:
                total += next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))
        except (OSError, StopIteration):
            continue
    return total


def convert_watching_memory(page, pattern, seconds=900):
    """Runs pattern with the default percentage and watches memory meanwhile.
    Gives the run's state, its seconds, the renderer's peak resident memory
    in KiB and, on a page served isolated, the peak of the live memory of the
    page and its workers as the browser measures it (None otherwise)."""
    driver = page.driver
    driver.execute_script("""
        document.getElementById('pattern').value = arguments[0];
        document.getElementById('percent').value = '';
        window.livePeak = crossOriginIsolated ? 0 : null;
        window.measuring = false;""", pattern)
    start = time.perf_counter()
    driver.execute_script("document.getElementById('convert').click();")
    peak = 0
    deadline = time.time() + seconds
    while page.state() not in ("done", "failed") and time.time() < deadline:
        peak = max(peak, renderer_memory_kib())
        _measure_live_memory(driver)
        time.sleep(0.02)
    elapsed = time.perf_counter() - start
    _measure_live_memory(driver)
    page.wait_for(lambda: not driver.execute_script("return window.measuring"), what="the memory measurement")
    live = driver.execute_script("return window.livePeak")
    return page.state(), elapsed, peak, None if live is None else live // 1024


def _measure_live_memory(driver):
    driver.execute_script("""
        if (window.livePeak === null || window.measuring) return;
        window.measuring = true;
        performance.measureUserAgentSpecificMemory().then((measured) => {
            window.livePeak = Math.max(window.livePeak, measured.bytes);
        }).finally(() => { window.measuring = false; });""")


def wait_for_download(folder, name, seconds=600):
    path = os.path.join(folder, name)
    deadline = time.time() + seconds
    while time.time() < deadline:
        if os.path.exists(path) and not os.path.exists(path + ".crdownload"):
            return path
        time.sleep(0.05)
    raise TimeoutError(f"no download {name} in {seconds} s")
