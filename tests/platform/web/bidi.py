"""Firefox driven over WebDriver BiDi, which it speaks itself: Debian has no
geckodriver. Offers the few calls of Selenium's driver and elements that
the page's tests use, so that the same tests run in Firefox."""
import base64
import json
import os
import queue
import re
import shutil
import subprocess
import tempfile
import threading

import websocket
from selenium.common.exceptions import JavascriptException, NoSuchElementException, TimeoutException
from selenium.webdriver.common.by import By

# No connection of Firefox's own: anything but 127.0.0.1 goes to a proxy that
# is not there, and the services that would call home are off.
PREFERENCES = {
    "network.proxy.type": 1, "network.proxy.http": "127.0.0.1", "network.proxy.http_port": 9,
    "network.proxy.ssl": "127.0.0.1", "network.proxy.ssl_port": 9, "network.proxy.no_proxies_on": "127.0.0.1",
    "app.update.disabledForTesting": True, "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False, "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.enabled": False, "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False, "browser.shell.checkDefaultBrowser": False,
    "extensions.update.enabled": False, "browser.newtabpage.enabled": False,
    "browser.startup.homepage_override.mstone": "ignore",
    # Downloads go into the test's folder without a question.
    "browser.download.folderList": 2, "browser.download.useDownloadDir": True,
    "browser.download.always_ask_before_handling_new_types": False, "browser.download.manager.showWhenStarting": False,
    "browser.download.alwaysOpenPanel": False, "browser.download.start_downloads_in_tmp_dir": False,
    "browser.download.enable_spam_prevention": False,
}


def find_firefox():
    for name in (os.environ.get("KRIVELAN_FIREFOX"), "firefox-esr", "firefox"):
        if name and shutil.which(name):
            return shutil.which(name)
    raise RuntimeError("no Firefox found on PATH (or set KRIVELAN_FIREFOX)")


class Firefox:
    """A headless Firefox with one tab, in a profile of its own."""

    def __init__(self, downloads, width=1100, height=1300):
        self.profile = tempfile.mkdtemp(prefix="krivelan-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w", encoding="utf-8") as prefs:
            for name, value in {**PREFERENCES, "browser.download.dir": downloads}.items():
                prefs.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        # In the foreground: a window without the focus takes keys but does
        # not act on them (Enter clicks no button).
        self.process = subprocess.Popen(
            [find_firefox(), "--headless", "--no-remote", "--foreground", "--profile", self.profile,
             "--remote-debugging-port", "0",
             "--width", str(width), "--height", str(height)],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        try:
            self._connect()
        except Exception:
            self.process.kill()  # a Firefox the tests cannot drive
            self._end_process()
            raise

    def _connect(self):
        address = self._listening_address()
        # Firefox refuses a connection that names an origin, as a page would.
        self.socket = websocket.create_connection(address + "/session", timeout=None, suppress_origin=True)
        self.replies, self.logs, self.urls = {}, [], []
        self.next_id, self.lock, self.script_timeout = 0, threading.Lock(), 30
        threading.Thread(target=self._receive, daemon=True).start()
        self.command("session.new", {"capabilities": {}})
        self.command("session.subscribe", {"events": ["log.entryAdded", "network.beforeRequestSent"]})
        self.context = self.command("browsingContext.getTree", {})["contexts"][0]["context"]

    def _listening_address(self):
        lines = []
        for line in self.process.stderr:
            found = re.search(r"WebDriver BiDi listening on (ws://\S+)", line)
            if found:
                # The rest of what Firefox says goes nowhere, but must be read.
                threading.Thread(target=lambda: [None for _ in self.process.stderr], daemon=True).start()
                return found.group(1)
            lines.append(line)
        raise RuntimeError(f"Firefox did not start WebDriver BiDi: {''.join(lines[-20:])}")

    def _receive(self):
        while True:
            try:
                message = json.loads(self.socket.recv())
            except (websocket.WebSocketException, OSError, ValueError) as error:
                # Firefox is gone: no command waits for ever.
                for waiting in list(self.replies.values()):
                    waiting.put({"type": "error", "error": "no connection", "message": str(error)})
                return
            if "id" in message:
                # A command that gave up waiting no longer takes its answer.
                waiting = self.replies.get(message["id"])
                if waiting:
                    waiting.put(message)
            elif message.get("method") == "log.entryAdded":
                entry = message["params"]
                self.logs.append({"level": "SEVERE" if entry["level"] == "error" else entry["level"].upper(),
                                  "message": entry.get("text") or ""})
            elif message.get("method") == "network.beforeRequestSent":
                self.urls.append(message["params"]["request"]["url"])

    def command(self, method, params, seconds=None):
        with self.lock:
            self.next_id += 1
            number = self.next_id
            self.replies[number] = queue.Queue()
            self.socket.send(json.dumps({"id": number, "method": method, "params": params}))
        try:
            reply = self.replies[number].get(timeout=seconds)
        except queue.Empty:
            raise TimeoutException(f"{method} got no answer in {seconds} s") from None
        finally:
            del self.replies[number]
        if reply.get("type") == "error":
            raise RuntimeError(f"{method}: {reply['error']}: {reply.get('message')}")
        return reply["result"]

    # Selenium's driver, as far as the tests use it.

    def get(self, url):
        self.command("browsingContext.navigate", {"context": self.context, "url": url, "wait": "complete"})

    def refresh(self):
        self.command("browsingContext.reload", {"context": self.context, "wait": "complete"})

    def execute_script(self, script, *arguments):
        return self._call(f"function () {{\n{script}\n}}", arguments, None)

    def execute_async_script(self, script, *arguments):
        return self._call(f"""function (...given) {{
            return new Promise((done) => (function () {{\n{script}\n}}).apply(this, [...given, done]));
        }}""", arguments, self.script_timeout)

    def set_script_timeout(self, seconds):
        self.script_timeout = seconds

    def _call(self, function, arguments, seconds):
        # Run as from a user's gesture, as Chromium's driver runs scripts.
        result = self.command("script.callFunction", {
            "functionDeclaration": function, "target": {"context": self.context}, "awaitPromise": True,
            "arguments": [_local(value) for value in arguments], "userActivation": True,
            "serializationOptions": {"maxObjectDepth": None}}, seconds)
        if result["type"] == "exception":
            raise JavascriptException(result["exceptionDetails"]["text"])
        return self._remote(result["result"])

    def _remote(self, value):
        kind, held = value["type"], value.get("value")
        if kind in ("undefined", "null"):
            return None
        if kind == "number" and isinstance(held, str):
            return {"NaN": float("nan"), "-0": -0.0, "Infinity": float("inf"), "-Infinity": float("-inf")}[held]
        if kind in ("array", "set", "nodelist", "htmlcollection"):
            return [self._remote(item) for item in held]
        if kind in ("object", "map"):
            return {key if isinstance(key, str) else self._remote(key): self._remote(item) for key, item in held}
        if kind == "node":
            return Element(self, value["sharedId"])
        if kind in ("string", "boolean", "number", "bigint"):
            return held
        return kind  # a function, a window, an error: what kind it is

    def find_element(self, by, value, within=None):
        found = self.find_elements(by, value, within)
        if not found:
            raise NoSuchElementException(f"no element {by} {value!r}")
        return found[0]

    def find_elements(self, by, value, within=None):
        locator = {"type": "xpath", "value": value} if by == By.XPATH else {
            "type": "css", "value": {By.ID: f'[id="{value}"]'}.get(by, value)}
        if by not in (By.ID, By.CSS_SELECTOR, By.TAG_NAME, By.XPATH):
            raise ValueError(f"no locator {by}")
        params = {"context": self.context, "locator": locator}
        if within:
            params["startNodes"] = [{"sharedId": within.shared_id}]
        return [Element(self, node["sharedId"]) for node in self.command("browsingContext.locateNodes", params)["nodes"]]

    def perform(self, actions):
        self.command("input.performActions", {"context": self.context, "actions": actions})

    def set_window_size(self, width, height):
        self.command("browsingContext.setViewport", {"context": self.context,
                                                     "viewport": {"width": width, "height": height}})

    def save_screenshot(self, path):
        shot = self.command("browsingContext.captureScreenshot", {"context": self.context})
        with open(path, "wb") as file:
            file.write(base64.b64decode(shot["data"]))
        return True

    def get_log(self, kind):
        if kind != "browser":
            raise ValueError(f"Firefox keeps no {kind} log")
        entries, self.logs = self.logs, []
        return entries

    def requests(self):
        """The address of every request the page made so far."""
        return list(self.urls)

    def quit(self):
        try:
            self.command("browser.close", {}, 20)
        except (RuntimeError, TimeoutException, websocket.WebSocketException, OSError):
            pass
        self.socket.close()
        self._end_process()

    def _end_process(self):
        try:
            self.process.wait(20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


def _local(value):
    """A value of Python as BiDi's argument of a script."""
    if value is None:
        return {"type": "null"}
    if isinstance(value, Element):
        return {"sharedId": value.shared_id}
    if isinstance(value, bool):
        return {"type": "boolean", "value": value}
    if isinstance(value, (int, float)):
        return {"type": "number", "value": value if value == value and abs(value) != float("inf") else str(value)}
    if isinstance(value, str):
        return {"type": "string", "value": value}
    if isinstance(value, (list, tuple)):
        return {"type": "array", "value": [_local(item) for item in value]}
    if isinstance(value, dict):
        return {"type": "object", "value": [[str(key), _local(item)] for key, item in value.items()]}
    raise TypeError(f"no script argument of type {type(value).__name__}")


class Element:
    """An element of the page, as a Selenium WebElement offers it."""

    def __init__(self, driver, shared_id):
        self.driver, self.shared_id = driver, shared_id

    def _script(self, body, *arguments):
        return self.driver.execute_script(f"const element = arguments[0];\n{body}", self, *arguments)

    @property
    def text(self):
        # What is rendered, as Selenium gives it: nothing of a hidden element.
        return self._script("return element.getClientRects().length ? element.innerText.trim() : '';")

    def is_enabled(self):
        return not self._script("return element.disabled === true;")

    def is_selected(self):
        return self._script("return element.checked === true || element.selected === true;")

    def get_attribute(self, name):
        return self._script("return element.getAttribute(arguments[1]);", name)

    def find_element(self, by, value):
        return self.driver.find_element(by, value, self)

    def find_elements(self, by, value):
        return self.driver.find_elements(by, value, self)

    def scroll_into_view(self):
        """Scrolls the element's middle into view, as a user scrolls to what
        the pointer is to go to (BiDi's pointer moves only within the view),
        until it stays there two frames on: at its next layout Firefox may
        scroll a field that had the focus back into view, over any scroll a
        script made meanwhile."""
        self.driver.execute_async_script("""
            const [element, done] = arguments;
            const frame = () => new Promise(requestAnimationFrame);
            const inView = () => {
              const place = element.getBoundingClientRect();
              const [x, y] = [(place.left + place.right) / 2, (place.top + place.bottom) / 2];
              return x >= 0 && x < innerWidth && y >= 0 && y < innerHeight;
            };
            (async () => {
              for (let tries = 0; tries < 20; ++tries) {
                element.scrollIntoView({block: 'center', inline: 'center'});
                await frame();
                await frame();
                if (inView()) return;
              }
            })().then(done);""", self)

    def pointer_move(self):
        """The pointer's move onto the middle of the element, as an action."""
        return {"type": "pointerMove", "x": 0, "y": 0, "origin": {"type": "element", "element": {
            "sharedId": self.shared_id}}}

    def click(self):
        self.scroll_into_view()
        self.driver.perform([{**MOUSE, "actions": [self.pointer_move(), {"type": "pointerDown", "button": 0},
                                                   {"type": "pointerUp", "button": 0}]}])

    def clear(self):
        self._script("""element.focus();
            element.value = '';
            element.dispatchEvent(new Event('input', {bubbles: true}));
            element.dispatchEvent(new Event('change', {bubbles: true}));""")

    def send_keys(self, *keys):
        text = "".join(keys)
        if self._script("return element.type === 'file';"):
            self.driver.command("input.setFiles", {"context": self.driver.context, "element": {
                "sharedId": self.shared_id}, "files": text.split("\n")})
            return
        # Typed at the end of what the field holds, as Selenium types.
        self._script("""element.focus();
            if (typeof element.value === 'string' && element.setSelectionRange && element.type !== 'number') {
                element.setSelectionRange(element.value.length, element.value.length);
            }""")
        Actions(self.driver).send_keys(text).perform()


MOUSE = {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}}
KEYBOARD = {"type": "key", "id": "keyboard"}


class Actions:
    """Selenium's ActionChains as far as the tests use it: keys typed into
    what has the focus (Selenium's key names, Keys.ENTER, are WebDriver's
    key values) and the pointer moved onto an element, which is scrolled
    into view as the move is put in the chain. Performed in the order
    given, one action a tick."""

    def __init__(self, driver):
        self.driver, self.ticks = driver, []

    def send_keys(self, *keys):
        for key in "".join(keys):
            self.ticks += [(KEYBOARD, {"type": "keyDown", "value": key}), (KEYBOARD, {"type": "keyUp", "value": key})]
        return self

    def move_to_element(self, element):
        element.scroll_into_view()
        self.ticks.append((MOUSE, element.pointer_move()))
        return self

    def perform(self):
        # Each device pauses while another acts, which keeps the order.
        devices = [device for device in (KEYBOARD, MOUSE) if any(source is device for source, _ in self.ticks)]
        self.driver.perform([{**device, "actions": [action if source is device else {"type": "pause"}
                                                    for source, action in self.ticks]} for device in devices])
        self.ticks = []

