#!/usr/bin/python3
"""The web edition on a phone's screen and at first use, in the engine of
KRIVELAN_ENGINE (browser.py).

At 390 x 844 and at 320 x 640: the chosen files are listed with their
sizes before the run; the pickers are the page's own buttons; after a run
the console's text stays at 10 px or more and its box scrolls sideways
while the page does not, and "Fit to the width" fits its 80 columns into
the box (nothing cut, no sideways scroll, of the box or of the page); every
control lies within the screen and can be reached, the results are in view,
the progress line counts KB for a small total, and a name that a single
download would not keep (a leading dot, a name too long for the download
folder) has a note beside it that says what Chromium does with it, saved
alone there. At these widths and at 1280 x 900, the pictures' legends name what
each picture shows in the picture's own colours, a cut of a few samples is
drawn at least 3 px wide with its size shown under it on focus, + and - zoom
a picture to its start and back, and the on-screen keys lie as a piano's,
labelled with their computer keys: two octaves in a row at 1280 px, one
with a working octave shift on a phone, the Listen panel in view. axe-core
finds no violation, in each state (zoomed, fitted, shifted). At 844 x 340, a
phone held sideways, the results list's box keeps room for each entry's
picture with its Save button. Convert with nothing chosen says that files must be chosen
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
# The picture's colours, from the page's own source (the built site's is minified).
WAVEFORM_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../src/page/waveform.js")
PICTURE_COLOURS = dict(re.findall(r'(\w+): "(#[0-9a-f]{6})"', re.search(
    r"PICTURE_COLOURS = \{(.*?)\}", open(WAVEFORM_SOURCE, encoding="utf-8").read(), re.S).group(1)))
check = browser.Checks()
SCREENS = [(390, 844), (320, 640)]
LONG_NAME = "L" * 246 + ".wav"  # its XI file's name is longer than a download may be

CONTROLS = "button, input:not([hidden]), progress, #screen"
TINY_CUT = "tinycut.wav"  # 2 s at 22050 Hz, 25 samples of silence first
WIDE = (1280, 900)
SHORT = (844, 340)  # a phone held sideways, less its browser's bars
# The tracker keys' computer keys by note.
COMPUTER_KEYS = dict(zip(
    [f"{name}{octave}" for octave in (4, 5) for name in ("C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-",
                                                           "A#", "B-")],
    "Z S X D C V G B H N J M Q 2 W 3 E R 5 T 6 Y 7 U".split()))
NOTES = list(COMPUTER_KEYS)

# How the page lies on the screen: what overflows sideways, and the controls
# outside the screen or hidden behind something else when scrolled to.
LAYOUT = """
const screen = document.getElementById('screen');
const rows = [...screen.querySelectorAll('.row span')];
const box = screen.getBoundingClientRect();
const gridRight = Math.max(...rows.map((span) => span.getBoundingClientRect().right));
const unreachable = [];
// A control not shown (the octave a phone does not show) is not counted.
for (const control of document.querySelectorAll(arguments[0])) {
  if (control.getClientRects().length === 0) continue;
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
    check(not layout["unreachable"], f"{what}: controls out of reach: {layout['unreachable']}")
    violations = browser.axe_violations(page, axe)
    check(not violations, f"{what}: axe-core: {violations}")
    check_pictures(page, what)
    check_keyboard(page, what, octaves=1)
    check_console(page, what)
    violations = browser.axe_violations(page, axe)
    check(not violations, f"{what}: axe-core, zoomed, fitted and shifted: {violations}")
    driver.execute_script("window.scrollTo(0, 0)")
    driver.save_screenshot(os.path.join(out, f"small-screen-{width}.png"))


# The console's text size and how its box and the page scroll.
CONSOLE = """
const screen = document.getElementById('screen');
const fit = document.getElementById('fit-report');
const rows = [...screen.querySelectorAll('.row span')];
screen.scrollLeft = 50;
return {font: parseFloat(getComputedStyle(rows[0]).fontSize), box: [screen.scrollWidth, screen.clientWidth],
        scrolled: screen.scrollLeft, page: [document.documentElement.scrollWidth, document.documentElement.clientWidth],
        gridRight: Math.max(...rows.map((span) => span.getBoundingClientRect().right)),
        boxRight: screen.getBoundingClientRect().right - 1, pressed: fit.getAttribute('aria-pressed'),
        fitShown: fit.getBoundingClientRect().width > 0};
"""


def check_console(page, what):
    """Legible text scrolling sideways in its box, or all 80 columns fitted."""
    legible = page.driver.execute_script(CONSOLE)
    check(legible["font"] >= 10 and legible["box"][0] > legible["box"][1] and legible["scrolled"] > 0 and
          legible["page"][0] <= legible["page"][1] and legible["fitShown"] and legible["pressed"] == "false",
          f"{what}: the console is not legible in a box of its own that scrolls sideways: {legible}")
    page.driver.find_element(browser.By.ID, "fit-report").click()
    fitted = page.driver.execute_script(CONSOLE)
    check(fitted["font"] < 10 and fitted["box"][0] <= fitted["box"][1] and fitted["gridRight"] <= fitted["boxRight"]
          and fitted["page"][0] <= fitted["page"][1] and fitted["pressed"] == "true",
          f"{what}: the console fitted to the width does not fit its box: {fitted}")


# Each on-screen key: its labels, where it lies, and whether a point of it
# that no other key should cover is its own (a white key's lower part).
KEYS = """
return [...document.querySelectorAll('#audition .key')].map((key) => {
  const place = key.getBoundingClientRect();
  const black = key.classList.contains('black');
  const hit = place.width > 0 ? document.elementFromPoint((place.left + place.right) / 2,
                                                          place.top + place.height * (black ? 0.5 : 0.85)) : null;
  return {note: key.dataset.note, label: key.querySelector('kbd').textContent,
          name: key.querySelector('.name').textContent, black, shown: place.width > 0, left: place.left,
          right: place.right, top: place.top, bottom: place.bottom, own: hit === key || key.contains(hit),
          inView: place.top >= 0 && place.bottom <= innerHeight && place.left >= 0 && place.right <= innerWidth};
});"""


def keys_shown(page, what, octaves):
    """The keys shown lie as a piano's octaves: the white ones side by side
    in one row, each black one above the two whites it lies between, none
    hiding another, all in view; each labelled with its note and its
    computer key. Gives the notes shown."""
    keys = page.driver.execute_script(KEYS)
    shown = [key for key in keys if key["shown"]]
    whites = [key for key in shown if not key["black"]]
    check(len(shown) == 12 * octaves and len(whites) == 7 * octaves, f"{what}: {len(shown)} keys shown")
    check(all(key["label"] == COMPUTER_KEYS[key["note"]] and key["name"] == key["note"] for key in keys),
          f"{what}: the keys' labels: {[(key['note'], key['label'], key['name']) for key in keys]}")
    row = all(abs(white["top"] - whites[0]["top"]) < 1 and abs(white["bottom"] - whites[0]["bottom"]) < 1
              for white in whites)
    # Firefox gives the edges in single precision: keys that touch may
    # overlap by a rounding error (some 0.00003 px at 1280 px).
    in_order = all(-0.01 <= later["left"] - earlier["right"] <= 4 for earlier, later in zip(whites, whites[1:]))
    check(row and in_order, f"{what}: the white keys are not side by side in one row: {whites}")
    for black in (key for key in shown if key["black"]):
        at = NOTES.index(black["note"])
        below, above = (next(white for white in whites if white["note"] == NOTES[at + step]) for step in (-1, 1))
        check(abs(black["top"] - below["top"]) < 1 and black["bottom"] < below["bottom"] - 10 and
              below["left"] < black["left"] < below["right"] < black["right"] and
              above["left"] < black["right"] < above["right"],
              f"{what}: {black['note']} is not above between {below['note']} and {above['note']}: {black}")
    check(all(key["own"] and key["inView"] for key in shown),
          f"{what}: keys hidden or out of view: {[key['note'] for key in shown if not key['own'] or not key['inView']]}")
    return [key["note"] for key in shown]


def check_keyboard(page, what, octaves):
    """With an entry selected: the keyboard's octaves, the hint naming every
    computer key and, on a phone, the octave shift."""
    next(item for item in page.driver.find_elements(browser.By.CSS_SELECTOR, "#outputs li")
         if item.get_attribute("data-wav") == "piano.wav").find_element(browser.By.CSS_SELECTOR, ".names").click()
    hint = page.driver.execute_script("return document.querySelector('#audition .hint').textContent")
    check(all(f" {key} " in hint.replace(";", " ").replace(".", " ") for key in COMPUTER_KEYS.values()),
          f"{what}: the hint leaves out keys: {hint!r}")
    notes = keys_shown(page, what, octaves)
    if octaves == 2:
        return
    check(notes[0] == "C-4", f"{what}: the first octave shown begins at {notes[0]}")
    page.driver.find_element(browser.By.CSS_SELECTOR, "#audition .higher").click()
    check(keys_shown(page, f"{what}, shifted", octaves)[0] == "C-5", f"{what}: the octave shift shows no C-5")


# Each picture's legend and the colours of its swatches and of the picture's
# top row; the picture of TINY_CUT: how many of its top row's pixels from
# the left are the cut's colour, in CSS pixels, and whether the start's
# colour follows.
PICTURES = """
const rgb = (red, green, blue) => `rgb(${red}, ${green}, ${blue})`;
const topRows = (canvas) => {
  const {data} = canvas.getContext('2d').getImageData(0, 0, canvas.width, 2);
  const colours = [];
  for (let at = 0; at < data.length; at += 4) colours.push(rgb(data[at], data[at + 1], data[at + 2]));
  return colours;
};
const item = [...document.querySelectorAll('#outputs li')].find((entry) => entry.dataset.wav === arguments[0]);
const canvas = item.querySelector('canvas');
if (canvas.width === 0) return null;
{
  const swatches = [...item.querySelectorAll('.legend .swatch')];
  return {wav: item.dataset.wav, cut: Number(item.dataset.cut), outcome: item.dataset.outcome,
          words: [...item.querySelectorAll('.legend .words')].map((words) => words.textContent),
          colours: swatches.flatMap((swatch) => [getComputedStyle(swatch).backgroundColor,
              ...(swatch.classList.contains('loop') ? [getComputedStyle(swatch).borderLeftColor] : [])]), pixels: [...new Set(topRows(canvas))],
          row: topRows(canvas).slice(0, canvas.width), scale: canvas.clientWidth / canvas.width,
          label: canvas.getAttribute('aria-label')};
}"""

TIP = """
const item = [...document.querySelectorAll('#outputs li')].find((entry) => entry.dataset.wav === arguments[0]);
const size = item.querySelector('.cut-tip .size');
const canvas = item.querySelector('canvas').getBoundingClientRect();
const place = size.getBoundingClientRect();
return {text: size.textContent, shown: place.width > 0, left: place.left - canvas.left,
        below: place.top >= canvas.bottom - 1, right: place.right <= innerWidth};"""


def cut_columns(picture):
    """The cut's width at the picture's top in the canvas's pixels and in CSS
    pixels, and whether the start mark's colour follows it."""
    row = picture["row"]
    count = 0 if row[0] != browser_colour("trimmed") else next(
        (at for at, colour in enumerate(row) if colour != row[0]), len(row))
    return count, count * picture["scale"], count < len(row) and row[count] == browser_colour("start")


def browser_colour(name):
    hex_colour = PICTURE_COLOURS[name]
    return f"rgb({int(hex_colour[1:3], 16)}, {int(hex_colour[3:5], 16)}, {int(hex_colour[5:7], 16)})"


def check_pictures(page, what):
    """The legends, the narrow cut, its size on focus, and the zoom by key."""
    driver = page.driver
    names = driver.execute_script("return [...document.querySelectorAll('#outputs li')]"
                                  ".filter((item) => item.querySelector('canvas')).map((item) => item.dataset.wav)")
    pictures = []
    for name in names:
        driver.execute_script("[...document.querySelectorAll('#outputs li')].find((item) => item.dataset.wav ==="
                              " arguments[0]).scrollIntoView({block: 'center'})", name)
        page.wait_for(lambda: driver.execute_script(PICTURES, name), 20, f"the picture of {name}")
        pictures.append(driver.execute_script(PICTURES, name))
    check(len(pictures) >= 3, f"{what}: pictures of {names}")
    for picture in pictures:
        words = (["cut"] if picture["cut"] > 0 else []) + ["start"] + (["loop"] if picture["outcome"] == "loop" else [])
        check(picture["words"] == words, f"{what}: {picture['wav']}'s legend says {picture['words']}, not {words}")
        # Every colour of the legend is one the picture shows.
        colours = picture["colours"]
        check(colours and set(colours) <= set(picture["pixels"]),
              f"{what}: {picture['wav']}'s legend shows {colours}, its picture {picture['pixels']}")
    tiny = next((picture for picture in pictures if picture["wav"] == TINY_CUT), None)
    if not check(tiny and 0 < tiny["cut"] <= 25, f"{what}: {TINY_CUT} was not cut by a few samples: {tiny}"):
        return
    _, width, beside = cut_columns(tiny)
    check(width >= 3 and beside, f"{what}: a cut of {tiny['cut']} samples drawn {width:.1f} px wide"
                                 f"{'' if beside else ', without the start mark beside it'}")
    canvas = next(item for item in driver.find_elements(browser.By.CSS_SELECTOR, "#outputs li")
                  if item.get_attribute("data-wav") == TINY_CUT).find_element(browser.By.CSS_SELECTOR, "canvas")
    driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", canvas)
    browser.ActionChains(driver).move_to_element(driver.find_element(browser.By.ID, "about")).perform()
    hidden = driver.execute_script(TIP, TINY_CUT)
    canvas.send_keys(browser.Keys.SHIFT)  # focus by the keyboard, which shows the focus
    tip = driver.execute_script(TIP, TINY_CUT)
    check(not hidden["shown"] and tip["shown"] and tip["text"] == f"▲ {tiny['cut']} samples cut" and tip["below"] and
          abs(tip["left"]) < 10 and tip["right"], f"{what}: the cut's size, unfocused {hidden}, focused {tip}")
    tiny_shown = lambda: driver.execute_script(PICTURES, TINY_CUT)
    canvas.send_keys("+")
    page.wait_for(lambda: "50 ms" in tiny_shown()["label"], 20, "the zoom by +")
    zoomed, _, _ = cut_columns(tiny_shown())
    # 50 ms at 22050 Hz: 1103 frames on 600 pixels.
    check(abs(zoomed - tiny["cut"] * 600 / 1103) <= 1, f"{what}: zoomed, the cut of {tiny['cut']} is {zoomed} px wide")
    canvas.send_keys("-")
    back = tiny_shown()
    check(back["row"] == tiny["row"] and back["label"] == tiny["label"], f"{what}: - did not show the whole file again")
    zoom = canvas.find_element(browser.By.XPATH, "..").find_element(browser.By.CSS_SELECTOR, "button.zoom")
    zoom.click()
    page.wait_for(lambda: "50 ms" in tiny_shown()["label"], 20, "the zoom by its button")
    check(zoom.text == "Whole file (-)", f"{what}: the zoom button says {zoom.text!r} when zoomed")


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


def wide_screen(page, url, files):
    width, height = WIDE
    what = f"{width} x {height}"
    print(f"== {what}", flush=True)
    browser.set_screen(page.driver, width, height, mobile=False)
    page.open(url, files)
    check(page.convert("*.*", "") == "done", f"{what}: the run did not finish")
    page.results()
    check_pictures(page, what)
    check_keyboard(page, what, octaves=2)
    fit = page.driver.execute_script("return document.getElementById('fit-report').getBoundingClientRect().width")
    check(fit == 0, f"{what}: Fit to the width is offered where the console fits")
    violations = browser.axe_violations(page, axe)
    check(not violations, f"{what}: axe-core, zoomed: {violations}")


# Each entry's picture scrolled to the top of the list's box: whether its
# Save button then lies whole in the box and the window, not covered.
ENTRIES_SHOWN = """
const box = document.getElementById('outputs');
return [...box.querySelectorAll('li')].filter((item) => item.querySelector('canvas')).map((item) => {
  item.querySelector('canvas').scrollIntoView({block: 'start'});
  const save = item.querySelector('button.save').getBoundingClientRect();
  const shown = box.getBoundingClientRect();
  const hit = document.elementFromPoint((save.left + save.right) / 2, (save.top + save.bottom) / 2);
  return {wav: item.dataset.wav, whole: save.top >= Math.max(shown.top, 0) && save.bottom <= Math.min(shown.bottom,
          innerHeight) && hit === item.querySelector('button.save'), box: shown.height};
});"""


def short_screen(page, url, files):
    """A screen too short for both the Listen panel and the list's box: the
    box keeps room for an entry, its picture and its Save button together."""
    width, height = SHORT
    what = f"{width} x {height}"
    print(f"== {what}", flush=True)
    browser.set_screen(page.driver, width, height)
    page.open(url, files)
    check(page.convert("*.*", "") == "done", f"{what}: the run did not finish")
    entries = page.driver.execute_script(ENTRIES_SHOWN)
    check(entries and all(entry["whole"] for entry in entries),
          f"{what}: entries whose Save button cannot be shown with their picture: "
          f"{[entry for entry in entries if not entry['whole']]}")


def main():
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="krivelan-small-")
    fixtures, downloads = os.path.join(work, "files"), os.path.join(work, "downloads")
    os.mkdir(fixtures)
    os.mkdir(downloads)
    subprocess.run([os.path.join(native_build, "krivelan_examples"), fixtures], check=True)
    for name in (".hidden.wav", LONG_NAME):
        shutil.copy(os.path.join(fixtures, "organ-loop.wav"), os.path.join(fixtures, name))
    browser.write_mono_wav(os.path.join(fixtures, TINY_CUT), 44 + 2 * 44100, lead=25 / 44100)
    files = sorted(os.path.join(fixtures, name) for name in os.listdir(fixtures))
    server = browser.serve(site)
    url = f"http://127.0.0.1:{server.server_port}/index.html"
    driver = browser.start_browser(downloads)
    try:
        page = browser.Page(driver, url)
        wide_screen(page, url, files)
        short_screen(page, url, files)
        for width, height in SCREENS:
            on_screen(page, url, files, downloads, width, height)
        nothing_chosen(page, url, files)
        check.stayed_on_machine(page)
    finally:
        browser.end_session(driver, [server], [work])
    return check.status("the web edition fits a phone's screen and guides a first run")


if __name__ == "__main__":
    sys.exit(main())
