"""The web edition in a browser engine: the built folder served on
127.0.0.1, the page driven through Selenium (or, in Firefox, the module bidi
with the same calls), and what the page shows read back from its elements.
KRIVELAN_ENGINE names the engine of ENGINES below (chromium unless set)."""
import atexit
import functools
import http.server
import json
import math
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zipfile
from typing import Callable, NamedTuple

import bidi
from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains as SeleniumActions
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys  # noqa: F401 (for the tests)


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


class StandInHandler(QuietHandler):
    """Serves one of the worker's scripts (SCRIPT, below the site) with
    PRELUDE in front of it: a stand-in for a browser that fails in a way a
    test cannot bring about for real."""
    SCRIPT = None
    PRELUDE = ""

    def do_GET(self):
        if self.path.split("?")[0] != "/" + self.SCRIPT:
            super().do_GET()
            return
        with open(os.path.join(self.directory, self.SCRIPT), "rb") as script:
            body = self.PRELUDE.encode() + script.read()
        self.send_response(200)
        self.send_header("Content-Type", "text/javascript")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class ShortOfRoomHandler(StandInHandler):
    """A browser out of room for Blobs: in the converter's worker, every read
    of a Blob (not a picked File) larger than KEPT_BYTES fails, as reads of
    the Blobs a browser could not keep do."""
    KEPT_BYTES = 50000
    SCRIPT = "worker/worker.js"
    PRELUDE = f"""{{
  const slice = Blob.prototype.slice;
  Blob.prototype.slice = function (...range) {{
    const part = slice.apply(this, range);
    if (!(this instanceof File) && this.size > {KEPT_BYTES}) {{
      part.arrayBuffer = () => Promise.reject(new DOMException("no room", "NotReadableError"));
    }}
    return part;
  }};
}}
"""


class FailingReadHandler(StandInHandler):
    """Picked files that become unreadable during the run: in the reader
    worker, a picked file whose name holds FAILREAD gives its first
    FAIL_AT bytes, and then its stream fails as the browser's does for a
    file that changed since it was picked, as the test suite's
    fail_read_shim makes the native converter's reads fail."""
    FAIL_AT = 100
    SCRIPT = "worker/reader.js"
    PRELUDE = f"""{{
  const slice = Blob.prototype.slice;
  const stream = Blob.prototype.stream;
  const fails = (blob) => blob instanceof File && blob.name.includes("FAILREAD");
  // The file's stream from start on: its bytes up to FAIL_AT, then the failure.
  const failing = (file, start) => {{
    const readable = stream.call(slice.call(file, start, Math.max(start, {FAIL_AT}))).getReader();
    return new ReadableStream({{
      async pull(controller) {{
        const {{done, value}} = await readable.read();
        if (done) {{
          controller.error(new DOMException("the file changed since it was picked", "NotReadableError"));
        }} else {{
          controller.enqueue(value);
        }}
      }},
    }});
  }};
  // A part of the file, or the whole file read as it is.
  Blob.prototype.slice = function (start = 0, end = this.size) {{
    const part = slice.call(this, start, end);
    if (fails(this) && end > {FAIL_AT}) part.stream = () => failing(this, start);
    return part;
  }};
  File.prototype.stream = function () {{
    return fails(this) && this.size > {FAIL_AT} ? failing(this, 0) : stream.call(this);
  }};
}}
"""


class AnswerlessReaderHandler(StandInHandler):
    """A reader worker that fails to answer the requests it takes, as if it
    met an error of its own."""
    SCRIPT = "worker/reader.js"
    PRELUDE = """self.postMessage = () => {
  throw new TypeError("the reader cannot answer");
};
"""


class FaultsOnPurposeHandler(StandInHandler):
    """A page that fails on purpose when a test asks it to: a promise no one
    handles, or an error no one catches. They come from the page's own
    script, so the browser tells the page of them as of its own (an error of
    a script the driver runs reaches the page only as "Script error.")."""
    SCRIPT = "page.js"
    PRELUDE = """window.failOnPurpose = {
  rejecting() {
    Promise.reject(new Error("a promise failed on purpose"));
  },
  throwing() {
    setTimeout(() => {
      throw new Error("an error thrown on purpose");
    });
  },
};
"""


class UnknownOperationHandler(StandInHandler):
    """A converter's worker that tells the page a console operation it does
    not know, in its first console message of a run."""
    SCRIPT = "worker/worker.js"
    PRELUDE = """{
  const post = self.postMessage.bind(self);
  const told = new Set();
  self.postMessage = (message, transfer) => {
    if (message?.type === "console" && !told.has(message.run)) {
      told.add(message.run);
      message = {...message, ops: [...message.ops, ["blink"]]};
    }
    post(message, transfer);
  };
}
"""


class SilentAudioHandler(StandInHandler):
    """A browser without an audio output, as Firefox is on a machine without
    one: the page's audio context stays suspended, and its resume never
    settles."""
    SCRIPT = "audition.js"
    PRELUDE = """self.AudioContext = class extends AudioContext {
  constructor(...options) {
    super(...options);
    this.suspend();
  }

  resume() {
    return new Promise(() => {});
  }
};
"""


def without(path):
    """A handler that answers 404 for path, a file of the site."""
    class MissingFileHandler(QuietHandler):
        def do_GET(self):
            if self.path.split("?")[0] == "/" + path:
                self.send_error(404)
            else:
                super().do_GET()
    return MissingFileHandler


class QuietServer(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A worker that the page ends may leave in the middle of an answer.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


def serve(folder, handler=QuietHandler, port=0):
    """A static web server for folder on 127.0.0.1, on a free port unless
    given one (the address of an earlier server)."""
    server = QuietServer(("127.0.0.1", port), functools.partial(handler, directory=folder))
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


def start_chromium(downloads, extra_flags=()):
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


def start_firefox(downloads, extra_flags=()):
    return bidi.Firefox(downloads)


MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"


def start_webkit(downloads, extra_flags=()):
    """WebKitGTK's MiniBrowser through WebKitWebDriver, on the X display of
    DISPLAY (an Xvfb). It saves downloads into the user's download folder,
    which a configuration of its own makes downloads."""
    config = tempfile.mkdtemp(prefix="krivelan-webkit-")
    atexit.register(shutil.rmtree, config, ignore_errors=True)
    with open(os.path.join(config, "user-dirs.dirs"), "w", encoding="utf-8") as dirs:
        dirs.write(f'XDG_DOWNLOAD_DIR="{downloads}"\n')
    os.environ["XDG_CONFIG_HOME"] = config
    options = webdriver.WebKitGTKOptions()
    options.binary_location = os.environ.get("KRIVELAN_MINIBROWSER", MINIBROWSER)
    options.add_argument("--automation")
    driver = MiniBrowser(executable_path=shutil.which("WebKitWebDriver") or "/usr/bin/WebKitWebDriver",
                         options=options)
    driver.set_window_size(1100, 1300)
    driver.frame = driver.size[1] - driver.execute_script("return innerHeight")
    return driver


class MiniBrowser(webdriver.WebKitGTK):
    """WebKit's MiniBrowser, whose window lists each download in a bar above
    the page that takes the page's room, some 50 px a download, down to a
    view 1 px tall: a page opened after downloads (Page.open) gets a fresh
    window of the size last set, as a user would close the bar. frame is
    the height of the window's own parts without the bar. On an X server
    without a window manager the keys go to the window under the pointer,
    which rests in the screen's middle (the driver's pointer is not the X
    server's): a window beside it has no focus, and nothing in its page
    matches :focus. Each window is placed over that middle."""

    def set_window_size(self, width, height, windowHandle="current"):  # noqa: N803 (Selenium's name)
        self.size = (width, height)
        super().set_window_size(width, height, windowHandle)
        # The window may come out wider than asked (MiniBrowser's least width).
        shown = self.get_window_rect()
        middle = self.execute_script("return [screen.width / 2, screen.height / 2]")
        self.set_window_position(max(0, int(middle[0] - shown["width"] / 2)),
                                 max(0, int(middle[1] - shown["height"] / 2)))

    def fresh_window(self):
        """A window without the bar, in place of one that shows it."""
        if self.execute_script("return innerHeight") >= self.size[1] - self.frame:
            return
        barred = self.current_window_handle
        self.switch_to.new_window("window")
        fresh = self.current_window_handle
        self.switch_to.window(barred)
        self.close()
        self.switch_to.window(fresh)
        self.set_window_size(*self.size)


class Engine(NamedTuple):
    """A browser engine the tests run in: what starts it, whether the tests
    can read its console and the addresses the page asked for, and whether
    it speaks Chromium's DevTools (network emulation, device metrics, the
    renderer's memory), which some checks need, and whether its driver can
    choose a folder in the page's folder input."""
    start: Callable
    console: bool
    requests: bool
    devtools: bool
    picks_folders: bool


ENGINES = {
    "chromium": Engine(start_chromium, console=True, requests=True, devtools=True, picks_folders=True),
    # Firefox's input.setFiles takes no folder.
    "firefox": Engine(start_firefox, console=True, requests=True, devtools=False, picks_folders=False),
    # WebKitWebDriver offers neither the console nor the requests, and
    # gives a folder to the folder input as one empty file.
    "webkit": Engine(start_webkit, console=False, requests=False, devtools=False, picks_folders=False),
}
ENGINE_NAME = os.environ.get("KRIVELAN_ENGINE", "chromium")
if ENGINE_NAME not in ENGINES:
    raise SystemExit(f"KRIVELAN_ENGINE={ENGINE_NAME}: not one of {', '.join(ENGINES)}")
ENGINE = ENGINES[ENGINE_NAME]


def start_browser(downloads, extra_flags=()):
    """The engine's browser, saving downloads into downloads; extra_flags are
    Chromium's command line flags, which the other engines go without."""
    return ENGINE.start(downloads, extra_flags)


def single_file_url(path):
    """The file:// address of the one-file edition at path, as a user opens it."""
    return pathlib.Path(path).resolve().as_uri()


def set_screen(driver, width, height, mobile=True):
    """A phone's screen (or, not mobile, a desktop's) of width x height CSS
    pixels: Chromium's emulation of one, Firefox's viewport of that size,
    WebKit's window."""
    if ENGINE.devtools:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {"width": width, "height": height,
                                                                       "deviceScaleFactor": 1, "mobile": mobile})
    else:
        driver.set_window_size(width, height)


class ScrollingActions(SeleniumActions):
    """Selenium's actions, whose pointer moves onto an element scrolled into
    view first, as a user would scroll to it: WebKit's driver, as WebDriver
    says, refuses a move onto what lies outside the view."""

    def move_to_element(self, to_element):
        self._driver.execute_script("arguments[0].scrollIntoView({block: 'center', inline: 'center'});", to_element)
        return super().move_to_element(to_element)


def ActionChains(driver):  # noqa: N802 (Selenium's name, which the tests use)
    """Keys typed into what has the focus, and the pointer moved onto an
    element: ActionChains(driver).send_keys(...).perform()."""
    return bidi.Actions(driver) if isinstance(driver, bidi.Firefox) else ScrollingActions(driver)


def end_session(driver, servers, folders):
    """Ends a test's browser and its servers and removes its scratch folders."""
    driver.quit()
    for server in servers:
        server.shutdown()
    for folder in folders:
        shutil.rmtree(folder, ignore_errors=True)


class Page:
    def __init__(self, driver, url):
        self.driver = driver
        self.open(url)

    def open(self, url, paths=()):
        """Loads url afresh and picks paths. A fresh page is also a fresh
        count of its downloads: after several in a row, Chromium takes a
        page's further downloads for unwanted ones and, headless, drops them
        without a word."""
        if isinstance(self.driver, MiniBrowser):
            self.driver.fresh_window()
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
        messages = [entry["message"] for entry in self.console()]
        raise TimeoutError(f"{what} did not get there in {seconds} s; the browser's console said: {messages[-20:]}")

    def console(self):
        """What the browser's console said since the last look, where the engine lets it be read."""
        return self.driver.get_log("browser") if ENGINE.console else []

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
        """Every row of the console, scrolled-off ones first, as (characters,
        colours). The page draws only the rows near the console's view, so the
        console is scrolled from its top to its bottom a screenful at a time,
        each screenful read once its blocks hold all of their rows, and the
        rows are put in order by the number each carries; then it is scrolled
        back to where it was."""
        rows = self.driver.execute_async_script("""
            const done = arguments[0];
            const screen = document.getElementById('screen');
            const blocks = [...screen.querySelectorAll('.block')];
            const size = (block) => Number(block.style.getPropertyValue('--rows'));
            const drawn = (block) => block.querySelectorAll('.row').length === size(block);
            const spans = (row) => [...row.children].map((span) =>
                [span.textContent, span.className === 'cd' ? -1 : Number(span.className.slice(1))]);
            const rows = new Map();
            const was = screen.scrollTop;
            (async () => {
              for (let top = 0; ; top += screen.clientHeight) {
                screen.scrollTop = top;
                const view = screen.getBoundingClientRect();
                const inView = blocks.filter((block) => {
                  const {top, bottom} = block.getBoundingClientRect();
                  return bottom > view.top && top < view.bottom;
                });
                for (let frames = 0; !inView.every(drawn); ++frames) {
                  if (frames === 600) throw new Error(`rows near ${top} px were not drawn`);
                  await new Promise(requestAnimationFrame);
                }
                for (const row of inView.flatMap((block) => [...block.querySelectorAll('.row')])) {
                  rows.set(Number(row.dataset.row), spans(row));
                }
                if (top + screen.clientHeight >= screen.scrollHeight) break;
              }
              const numbers = [...rows.keys()].sort((a, b) => a - b);
              const kept = blocks.reduce((sum, block) => sum + size(block), 0);
              if (numbers.length !== kept || numbers.at(-1) - numbers[0] + 1 !== kept) {
                throw new Error(`read ${numbers.length} rows numbered ${numbers[0]} to ${numbers.at(-1)} of ${kept}`);
              }
              screen.scrollTop = was;
              done(numbers.map((number) => rows.get(number)));
            })().catch((error) => done(String(error)));""")
        if isinstance(rows, str):
            raise AssertionError(f"the console's rows could not be read: {rows}")
        cells = []
        for spans in rows:
            characters = "".join(text for text, _ in spans)
            colours = [colour for text, colour in spans for _ in text]
            cells.append((characters, colours))
        return cells

    def result_pages(self):
        """Shows each page of the results list in turn, from the first, with
        its Previous and Next page buttons, and yields once on each; ends
        back on the first page. A run of one page has no page buttons."""
        def turn(which):
            # A page turned to that shows no entry ends the walk too.
            if not self.driver.execute_script(
                    f"return document.querySelector('#results .pages .{which}')?.disabled === false"):
                return False
            self.driver.find_element(By.CSS_SELECTOR, f"#results .pages .{which}").click()
            return self.driver.execute_script("return document.querySelector('#outputs li') !== null")
        while turn("previous"):
            pass
        yield
        while turn("next"):
            yield
        while turn("previous"):
            pass

    def output_names(self):
        """The names the Save buttons offer, page by page."""
        names = []
        for _ in self.result_pages():
            names += [text.removeprefix("Save ") for text in self.driver.execute_script(
                "return [...document.querySelectorAll('#outputs button.save')].map((button) => button.innerText)")]
        return names

    def save_each(self, downloads):
        """Clicks each Save button, waiting for its file in downloads before
        the next, as a user saves: WebKit drops a download begun while the
        one before it is starting."""
        for _ in self.result_pages():
            for button in self.driver.find_elements(By.CSS_SELECTOR, "#outputs button.save"):
                button.click()
                wait_for_download(downloads, button.text.removeprefix("Save "))

    def results(self, pictures=True):
        """The results list's entries in order, page by page, each as the
        record the page was told and, with pictures, what its picture was
        drawn from: every entry with a picture is scrolled into view until
        it is drawn."""
        entries = []
        for _ in self.result_pages():
            entries += self._results_shown(pictures)
        return entries

    def _results_shown(self, pictures):
        count = self.driver.execute_script("return document.querySelectorAll('#outputs li').length")
        for index in range(count if pictures else 0):
            if self.driver.execute_script("""
                    const item = document.querySelectorAll('#outputs li')[arguments[0]];
                    if (!item.querySelector('button.save')) return false;
                    item.scrollIntoView();
                    return true;""", index):
                self.wait_for(lambda: self.driver.execute_script(
                    "return document.querySelectorAll('#outputs li')[arguments[0]].dataset.agrees !== undefined ||"
                    " document.querySelectorAll('#outputs li')[arguments[0]].querySelector('.mismatch') !== null",
                    index), 60, f"the picture of entry {index + 1}")
        return self.driver.execute_script("""
            return [...document.querySelectorAll('#outputs li')].map((item) => ({...item.dataset,
                problem: item.querySelector('.mismatch')?.textContent ?? null}));""")

    def save_all_as_zip(self):
        # Chromium can write into a folder, but a headless one cannot ask for
        # it: the page then takes the other way, a ZIP archive.
        self.driver.execute_script("window.showDirectoryPicker = undefined;")
        self.driver.find_element(By.ID, "save-all").click()

    def save_all_into_folder(self, folder, room=None):
        """Saves all into a folder of the page's private file system, which
        stands in for the one a headless Chromium cannot ask the user for.
        With room, a write of a file larger than that many bytes fails
        after its first few bytes, as on a disk that runs full. Gives the
        save's status once it ends."""
        self.driver.execute_script("""
            const [folder, room] = arguments;
            window.showDirectoryPicker = async () =>
                (await navigator.storage.getDirectory()).getDirectoryHandle(folder, {create: true});
            if (!window.folderRoom) {
                const write = FileSystemWritableFileStream.prototype.write;
                FileSystemWritableFileStream.prototype.write = async function (data) {
                    if (!(data instanceof Blob) || data.size <= window.folderRoom) return write.call(this, data);
                    await write.call(this, data.slice(0, 10));
                    throw new DOMException("no room left in the folder", "QuotaExceededError");
                };
            }
            window.folderRoom = room ?? Infinity;
            document.getElementById('save-status').textContent = '';
            document.getElementById('save-all').click();""", folder, room)
        self.wait_for(lambda: self.text("save-status"), 60, "the save")
        return self.text("save-status")

    def has_folder_picker(self):
        """Whether the browser lets the page ask for a folder to save into;
        without, the page saves a ZIP archive or a download instead."""
        return self.driver.execute_script("return typeof window.showDirectoryPicker === 'function'")

    def private_folder(self, folder, files=None):
        """The files of a folder of the page's private file system, name by
        name as bytes, after writing files (name: bytes) into it."""
        held = self.driver.execute_async_script("""
            const [name, files, done] = arguments;
            (async () => {
                const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle(name, {create: true});
                for (const [file, bytes] of Object.entries(files)) {
                    const writable = await (await folder.getFileHandle(file, {create: true})).createWritable();
                    await writable.write(new Uint8Array(bytes));
                    await writable.close();
                }
                const held = {};
                for await (const [file, handle] of folder.entries()) {
                    held[file] = [...new Uint8Array(await (await handle.getFile()).arrayBuffer())];
                }
                return held;
            })().then(done, (error) => done(String(error)));""", folder, {name: list(data) for name, data in
                                                                        (files or {}).items()})
        if isinstance(held, str):
            raise RuntimeError(f"the page's private folder {folder}: {held}")
        return {name: bytes(data) for name, data in held.items()}

    def drop_unreadable(self):
        """Drops a file that cannot be read: its entry fails when asked for
        the file, as one removed since the drag began does."""
        self.driver.execute_script("""
            const entry = {isDirectory: false, name: 'GONE.WAV',
                           file: (_, fail) => fail(new DOMException('A requested file could not be found.',
                                                                    'NotFoundError'))};
            const drop = new Event('drop', {bubbles: true, cancelable: true});
            drop.dataTransfer = {items: [{webkitGetAsEntry: () => entry}]};
            document.getElementById('drop').dispatchEvent(drop);""")

    def text(self, id):
        return self.driver.find_element(By.ID, id).text

    def enabled(self, id):
        return self.driver.find_element(By.ID, id).is_enabled()

    def requests(self):
        """The addresses of every request the page and its worker made, where
        the engine lets them be seen."""
        if not ENGINE.devtools:
            return self.driver.requests() if ENGINE.requests else []
        urls = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message.get("method") == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
        return urls

    def console_errors(self):
        return [entry["message"] for entry in self.console() if entry["level"] == "SEVERE"]


def _parent_of(pid):
    with open(f"/proc/{pid}/stat") as stat:
        return int(stat.read().rsplit(")", 1)[1].split()[1])


def _descends_from(pid, root):
    while pid > 1:
        if pid == root:
            return True
        pid = _parent_of(pid)
    return False


def renderer_memory_kib(driver=None):
    """The resident memory of Chromium's renderer processes, where the page
    and its workers run: the garbage the collector has not yet taken back
    included. With driver, only those of its browser, not of others that
    run on the machine meanwhile."""
    process = getattr(getattr(driver, "service", None), "process", None)
    if driver is not None and process is None:
        return 0
    root = process.pid if process is not None else None
    total = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                if b"--type=renderer" not in cmdline.read():
                    continue
            if root is not None and not _descends_from(int(pid), root):
                continue
            with open(f"/proc/{pid}/status") as status:
                total += next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))
        except (OSError, StopIteration, ValueError):
            continue
    return total


def convert_watching_memory(page, pattern, seconds=900):
    """Runs pattern with the default percentage and watches memory meanwhile.
    Gives the run's state, its seconds, the renderer's peak resident memory
    in KiB (0 outside Chromium) and, on a page served isolated in a browser
    that measures it (Chromium), the peak of the live memory of the page and
    its workers (None otherwise)."""
    driver = page.driver
    driver.execute_script("""
        document.getElementById('pattern').value = arguments[0];
        document.getElementById('percent').value = '';
        window.livePeak = crossOriginIsolated && "measureUserAgentSpecificMemory" in performance ? 0 : null;
        window.measuring = false;""", pattern)
    start = time.perf_counter()
    driver.execute_script("document.getElementById('convert').click();")
    peak = 0
    deadline = time.time() + seconds
    while page.state() not in ("done", "failed") and time.time() < deadline:
        peak = max(peak, renderer_memory_kib(driver))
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


def write_mono_wav(path, size, bits=16, level=0.4, lead=0.125):
    """A mono WAV file at 22050 Hz of size bytes in all, for the tests and
    the bench: silence for its first lead part, then a tone at level of
    full scale."""
    width = bits // 8
    frames = (size - 44) // width
    scale = level * (127 if bits == 8 else 32767)
    values = [0 if n < frames * lead else round(scale * math.sin(n / 5)) for n in range(frames)]
    data = bytes(v + 128 for v in values) if bits == 8 else struct.pack(f"<{frames}h", *values)
    with open(path, "wb") as wav:
        wav.write(struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16, 1, 1, 22050,
                              22050 * width, width, bits, b"data", len(data)) + data)


class Checks:
    """A test's checks: each failure printed as it is found and counted at
    the end."""

    def __init__(self):
        self.failures = []

    def __call__(self, condition, what):
        if not condition:
            self.failures.append(what)
            print(f"FAIL: {what}", flush=True)
        return condition

    def stayed_on_machine(self, page):
        """No request left 127.0.0.1 and the browser's console has no error."""
        strays = [url for url in page.requests() if not url.startswith(("http://127.0.0.1:", "blob:", "data:"))]
        self(not strays, f"requests that left 127.0.0.1: {strays}")
        errors = page.console_errors()
        self(not errors, f"errors in the browser's console: {errors}")

    def status(self, passed):
        """The exit status, after saying what passed or how many checks failed."""
        if self.failures:
            print(f"{len(self.failures)} check(s) failed")
            return 1
        print(passed)
        return 0


def native_run(native_build, check, files, arguments, environment=None, pack=False):
    """The terminal's screen and the XI files of a native run (native_build's
    krivelan, or its krivelan-pack, through its terminal_screen) on
    copies of files, or on a copy of a folder's whole tree; check(condition,
    what) takes a failed run."""
    folder = os.path.join(tempfile.mkdtemp(prefix="krivelan-native-"), "files")
    if isinstance(files, str):
        shutil.copytree(files, folder)
    else:
        os.mkdir(folder)
        for path in files:
            shutil.copy(path, folder)
    before = set(os.listdir(folder))
    status, faults, cells = on_terminal(native_build, folder, arguments, environment or {}, pack)
    check(status == 0 and not faults, f"native run {arguments}: status {status}, faults {faults}")
    made = {name: open(os.path.join(folder, name), "rb").read() for name in os.listdir(folder) if name not in before}
    shutil.rmtree(os.path.dirname(folder))
    return cells, made


def on_terminal(native_build, folder, arguments, environment, pack=False):
    """The native converter's exit status in folder on an 80 x 25 pseudo
    terminal (that of krivelan-pack when pack is true), what the
    terminal could not play, and every row it shows, scrolled-off ones first,
    as (characters, colours)."""
    entries = [f"{name}={value}" for name, value in environment.items()]
    program = ["--pack"] if pack else []
    shown = subprocess.run([os.path.join(native_build, "terminal_screen"), *program, folder, *entries, "--", *arguments],
                           check=True, capture_output=True).stdout.decode("utf-8", errors="replace")
    status, faults, cells = None, [], []
    for line in shown.split("\n"):
        kind, _, rest = line.partition(" ")
        if kind == "status":
            status = int(rest)
        elif kind == "fault":
            faults.append(rest)
        elif kind == "row":
            cells.append((rest, None))
        elif kind == "colours":
            cells[-1] = (cells[-1][0], [int(colour) for colour in rest.split()])
    return status, faults, cells


def native_bank(native_build, xi_files, module):
    """The modules that the native krivelan-bank (of native_build) makes of
    XI files (name: bytes) with the page's command line, named after module,
    and its report's lines."""
    folder = tempfile.mkdtemp(prefix="krivelan-bank-")
    for name, data in xi_files.items():
        with open(os.path.join(folder, name), "wb") as file:
            file.write(data)
    shown = subprocess.run([os.path.join(native_build, "krivelan-bank"), module, "*.XI"], cwd=folder,
                           capture_output=True, check=True).stdout.decode("utf-8")
    modules = {name: open(os.path.join(folder, name), "rb").read() for name in os.listdir(folder)
               if name not in xi_files}
    shutil.rmtree(folder)
    return modules, [line.rstrip() for line in shown.strip("\n").split("\n")]


def save_as_one_module(page, folder=None):
    """Clicks Save as one module, which saves into a folder of the page's
    private file system (as save_all_into_folder) or, without folder, as a
    download; gives the save's status once it ends."""
    page.driver.execute_script("""
        const [folder] = arguments;
        window.showDirectoryPicker = folder === null ? undefined : async () =>
            (await navigator.storage.getDirectory()).getDirectoryHandle(folder, {create: true});
        document.getElementById('save-status').textContent = '';
        document.getElementById('save-module').click();""", folder)
    page.wait_for(lambda: page.text("save-status") not in ("", "Making the module…"), 60, "the module's save")
    return page.text("save-status")


def compare_grids(check, what, shown, expected):
    """The page's console rows (Page.grid) against a terminal's (native_run)."""
    if check(len(shown) == len(expected), f"{what}: {len(shown)} rows on the page, {len(expected)} on a terminal"):
        for number, (page_row, terminal_row) in enumerate(zip(shown, expected), 1):
            if not check(page_row == terminal_row, f"{what}: row {number} differs\n  page:     {page_row}\n"
                                                   f"  terminal: {terminal_row}"):
                return


def axe_violations(page, axe):
    """What axe-core (its axe.min.js) finds wrong with the page, one line each."""
    page.driver.execute_script(open(axe, encoding="utf-8").read())
    return page.driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        axe.run(document).then((found) => done(found.violations.map((v) => `${v.id}: ${v.help} (${
            v.nodes.map((node) => node.target.join(" ")).join(", ")})`)), (error) => done([String(error)]));""")


def zipped_outputs(page, downloads):
    """The XI files the page offers, by name, as Save all's ZIP archive holds them."""
    for name in os.listdir(downloads):
        os.remove(os.path.join(downloads, name))
    page.save_all_as_zip()
    with zipfile.ZipFile(wait_for_download(downloads, "krivelan-xi-files.zip")) as archive:
        return {info.filename: archive.read(info) for info in archive.infolist()}


def wait_for_download(folder, name, seconds=600):
    """The path of the download once it is whole. Chromium and Firefox
    write it under another name until it ends (Firefox makes an empty file
    of the name first); WebKit writes into the name itself, so the file
    must also keep its size for a while."""
    path = os.path.join(folder, name)
    deadline = time.time() + seconds
    size, since = None, time.time()
    while time.time() < deadline:
        now = os.path.getsize(path) if os.path.exists(path) else 0
        if now != size:
            size, since = now, time.time()
        elif size > 0 and time.time() - since >= 0.25 and not any(
                os.path.exists(path + partial) for partial in (".crdownload", ".part")):
            return path
        time.sleep(0.05)
    raise TimeoutError(f"no download {name} in {seconds} s")
