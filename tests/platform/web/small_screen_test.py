#!/usr/bin/python3
"""The web edition on a phone's screen and at first use, in the engine of
KRIVELAN_ENGINE (browser.py).

At 390 x 844 and at 320 x 640: the chosen files are listed with their
sizes before the run; the pickers are the page's own buttons; after a run
the console's 80 columns fit its box (nothing cut, no sideways scroll, of the
box or of the page), every control lies within the screen and can be
reached, the results are in view, the progress line counts KB for a small
total, and a name that a single download would not keep (a leading dot, a
name too long for the download folder) has a note beside it that says what
Chromium does with it, saved alone there; axe-core finds
no violation. Convert with nothing chosen says that files must be chosen
first, while a run whose pattern matches none of the chosen files keeps the
converter's own "No such file found". No request may leave 127.0.0.1 and
the browser's console must stay free of errors. A screenshot of the page at
each width goes to OUT/small-screen-WIDTH.png.

  small_screen_test.py SITE NATIVE_BUILD AXE OUT
    SITE          the built web folder (build-web/site)
    NATIVE_BUILD  a native build with krivelan_examples (build-release)
    AXE           axe-core's axe.min.js
    OUT           where the screenshots of the page at each width go
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
import browser  # noqa: E402

site, native_build, axe, out = (os.path.abspath(p) for p in sys.argv[1:5])
check = browser.Checks()
SCREENS = [(390, 844), (320, 640)]
LONG_NAME = "L" * 246 + ".wav"  # its XI file's name is longer than a download may be

CONTROLS = "button, input:not([hidden]), progress, #screen"

# How the page lies on the screen: what overflows sideways, and the controls
# outside the screen or hidden behind something else when scrolled to.
LAYOUT = """
const screen = document.getElementById('screen');
const rows = [...screen.querySelectorAll('.row span')];
const box = screen.getBoundingClientRect();
const gridRight = Math.max(...rows.map((span) => span.getBoundingClientRect().right));
const unreachable = [];
for (const control of document.querySelectorAll(arguments[0])) {
  control.scrollIntoView({block: 'center'});
  const place = control.getBoundingClientRect();
  const hit = document.elementFromPoint(place.left + place.width / 2, place.top + place.height / 2);
  if (place.left < 0 || place.right > innerWidth || !(control === hit || control.contains(hit))) {
    unreachable.push(control.id || control.textContent);
  }
}
return {page: [document.documentElement.scrollWidth, document.documentElement.clientWidth],
        box: [screen.scrollWidth, screen.clientWidth], gridRight, boxRight: box.right - 1, unreachable};
"""


def on_screen(page, url, files, downloads, width, height):
    what = f"{width} x {height}"
    print(f"== {what}", flush=True)
    driver = page.driver
    browser.set_screen(driver, width, height)
    page.open(url, files)
    listed = [item.text for item in driver.find_elements(browser.By.CSS_SELECTOR, "#picked-files li")]
    check(len(listed) == len(files) and "piano.wav (103 KB)" in listed, f"{what}: the chosen files listed: {listed}")
    # The pickers' own buttons open the hidden file inputs.
    opened = driver.execute_script("""
        const opened = [];
        for (const input of document.querySelectorAll('input[type=file]')) input.click = () => opened.push(input.id);
        for (const button of document.querySelectorAll('button.choose')) button.click();
        return [opened, [...document.querySelectorAll('button.choose')].map((button) => button.textContent)];""")
    check(opened == [["pick-files", "pick-folder"], ["Choose files", "Choose a folder"]],
          f"{what}: the pickers' buttons: {opened}")
    check(page.convert("*.*", "") == "done", f"{what}: the run did not finish")
    results = driver.execute_script("const place = document.getElementById('results').getBoundingClientRect();"
                                    "return [place.top, innerHeight];")
    check(0 <= results[0] < results[1], f"{what}: the results are not in view: top {results[0]} of {results[1]}")
    progress = page.text("progress-text")
    check(re.fullmatch(r"\d+ of \d+ files, \d+\.\d of \d+\.\d KB", progress) and " 0.0 KB" not in progress,
          f"{what}: the progress line says {progress!r}")
    notes = {button.text.removeprefix("Save "): button.find_element(browser.By.XPATH, "..").text
             for button in driver.find_elements(browser.By.CSS_SELECTOR, "#outputs button")}
    dotted = next((name for name in notes if name.startswith(".")), None)
    long = next((name for name in notes if name.startswith("LLL")), None)
    check(dotted and "loses its leading dot" in notes[dotted] and long and "too long" in notes[long] and
          not any("Save all keeps" in note for name, note in notes.items() if name not in (dotted, long)),
          f"{what}: the notes beside the buttons: {list(notes.values())}")
    if width == SCREENS[0][0] and browser.ENGINE_NAME == "chromium":
        saved_alone(page, downloads, dotted, long)
    layout = driver.execute_script(LAYOUT, CONTROLS)
    check(layout["page"][0] <= layout["page"][1], f"{what}: the page scrolls sideways: {layout['page']}")
    check(layout["box"][0] <= layout["box"][1] and layout["gridRight"] <= layout["boxRight"],
          f"{what}: the console does not fit its box: {layout}")
    check(not layout["unreachable"], f"{what}: controls out of reach: {layout['unreachable']}")
    violations = browser.axe_violations(page, axe)
    check(not violations, f"{what}: axe-core: {violations}")
    driver.execute_script("window.scrollTo(0, 0)")
    driver.save_screenshot(os.path.join(out, f"small-screen-{width}.png"))


def saved_alone(page, downloads, dotted, long):
    """What the notes say is what Chromium does with these names: the first
    saved without its dot, the second not at all."""
    for button in page.driver.find_elements(browser.By.CSS_SELECTOR, "#outputs button"):
        if button.text.removeprefix("Save ") in (long, dotted):
            button.click()
    browser.wait_for_download(downloads, dotted[1:], 60)
    time.sleep(1)
    check(sorted(os.listdir(downloads)) == [dotted[1:]], f"saved alone: {sorted(os.listdir(downloads))}")


def nothing_chosen(page, url, files):
    print("== nothing chosen, and a pattern without matches", flush=True)
    page.open(url)
    check(page.convert("*.*", "") == "done", "nothing chosen: the run did not finish")
    check("choose WAV files first" in page.text("progress-text"), f"nothing chosen: {page.text('progress-text')!r}")
    page.open(url, files)
    check(page.convert("nothing*.wav", "") == "done", "no match: the run did not finish")
    shown = "\n".join(characters for characters, _ in page.grid())
    check("No such file found" in shown and "choose" not in page.text("progress-text"),
          f"no match: the page says {page.text('progress-text')!r} and its console {shown.strip()!r}")


def main():
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="krivelan-small-")
    fixtures, downloads = os.path.join(work, "files"), os.path.join(work, "downloads")
    os.mkdir(fixtures)
    os.mkdir(downloads)
    subprocess.run([os.path.join(native_build, "krivelan_examples"), fixtures], check=True)
    for name in (".hidden.wav", LONG_NAME):
        shutil.copy(os.path.join(fixtures, "organ-loop.wav"), os.path.join(fixtures, name))
    files = sorted(os.path.join(fixtures, name) for name in os.listdir(fixtures))
    server = browser.serve(site)
    url = f"http://127.0.0.1:{server.server_port}/index.html"
    driver = browser.start_browser(downloads)
    try:
        page = browser.Page(driver, url)
        for width, height in SCREENS:
            on_screen(page, url, files, downloads, width, height)
        nothing_chosen(page, url, files)
        check.stayed_on_machine(page)
    finally:
        browser.end_session(driver, [server], [work])
    return check.status("the web edition fits a phone's screen and guides a first run")


if __name__ == "__main__":
    sys.exit(main())
