#!/usr/bin/python3
"""The page's "Use loops and root notes stored in the files" and "Make one
instrument from files named by note", in headless Chromium.

WAV files with sampler chunks (smpl: forward, ping-pong and backward loops,
unity notes with a pitch fraction), an AIFF file with INST and MARK chunks,
and files named by note (one stereo, two of one note, one too quiet) are
built here. Both options are off on a fresh page. With each option, with
both, and with both in idiot mode (-1), the page's console must be the
native krivelan-pack's with the same options cell for cell and colour for
colour, and its XI files the native ones byte for byte; without them, the
native krivelan's. A stored loop's entry names it, its picture marks it
where the file has it (its frames as the file counts them) and says "stored
loop" on the canvas and to screen readers; a loop that XI cannot hold, or
one of a file that is not converted, makes no stored loop. The instrument is one entry, with each sample's picture and
the keys the keymap gives it, and no other entry names its XI file; the
tracker keyboard on it plays each key's sample (the one its keymap names) at
that key's rate, and Save as one module gives the native krivelan-bank's
module of the native XI files. axe-core must find no violation on the
instrument's page.
No request may leave 127.0.0.1 and the browser's console must stay free of
errors.

  sampler_page_test.py SITE NATIVE_BUILD AXE
    SITE          the built web folder (build-web/site)
    NATIVE_BUILD  a native build with krivelan, krivelan-pack and terminal_screen (build-release)
    AXE           axe-core's axe.min.js
"""
import math
import os
import struct
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import browser  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402

site, native_build, axe = (os.path.abspath(p) for p in sys.argv[1:4])
check = browser.Checks()


def tone(frames, bits=16, channels=1, silence=200, period=50, level=0.5):
    """Interleaved samples of a tone behind some silence, as a WAV file's
    values (8-bit ones unsigned)."""
    full = 32767 if bits == 16 else 127
    values = []
    for at in range(frames):
        value = 0 if at < silence else round(level * full * math.sin(2 * math.pi * (at - silence) / period))
        values += [value] * channels
    return values


def riff_chunk(tag, body):
    return tag + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")


def wav_file(rate, frames, bits=16, channels=1, level=0.5, smpl=None):
    """A PCM WAV file of a tone; smpl: {unity, fraction, loops: [(type, start, end: the last frame played)]}."""
    values = tone(frames, bits, channels, level=level)
    data = struct.pack(f"<{len(values)}h", *values) if bits == 16 else bytes(v + 128 for v in values)
    block = channels * bits // 8
    chunks = riff_chunk(b"fmt ", struct.pack("<HHIIHH", 1, channels, rate, rate * block, block, bits))
    if smpl:
        loops = smpl.get("loops", [])
        chunks += riff_chunk(b"smpl", struct.pack("<9I", 0, 0, 10**9 // rate, smpl.get("unity", 60),
                                                  smpl.get("fraction", 0), 0, 0, len(loops), 0) +
                             b"".join(struct.pack("<6I", 0, kind, start, end, 0, 0) for kind, start, end in loops))
    chunks += riff_chunk(b"data", data)
    return b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks


def extended(rate):
    """A rate as AIFF's 80-bit extended float."""
    fraction, exponent = math.frexp(rate)
    return struct.pack(">HQ", exponent - 1 + 16383, int(fraction * 2**64))


def aiff_file(rate, frames, base_note, detune, play_mode, begin, end):
    """A 16-bit mono AIFF file of a tone whose sustain loop runs between
    markers at positions begin and end (between frames)."""
    values = tone(frames)
    def chunk(tag, body):
        return tag + struct.pack(">I", len(body)) + body + (b"\0" if len(body) % 2 else b"")
    common = chunk(b"COMM", struct.pack(">hIh", 1, frames, 16) + extended(rate))
    markers = chunk(b"MARK", struct.pack(">H", 2) + b"".join(
        struct.pack(">HIB", id, position, 1) + name for id, position, name in ((1, begin, b"a"), (2, end, b"b"))))
    inst = chunk(b"INST", struct.pack(">BbBBBBhhhhhhh", base_note, detune, 0, 127, 1, 127, 0,
                                      play_mode, 1, 2, 0, 0, 0))
    sound = chunk(b"SSND", struct.pack(">II", 0, 0) + struct.pack(f">{frames}h", *values))
    body = b"AIFF" + common + markers + inst + sound
    return b"FORM" + struct.pack(">I", len(body)) + body


# Name, bytes, and for a stored loop the kind and the frames it plays,
# first to last, as krivelan-pack's row names them.
FILES = [
    ("PAD.wav", wav_file(44100, 6000, smpl={"unity": 69, "fraction": 0x80000000, "loops": [(0, 1000, 2999)]}),
     ("forward", 1000, 2999)),
    ("SWEEP.wav", wav_file(48000, 3000, smpl={"loops": [(2, 500, 1500)]}), None),
    ("HORN.aiff", aiff_file(22050, 4000, 48, -30, 2, 600, 2600), ("ping-pong", 600, 2599)),
    ("KICK.wav", wav_file(22050, 1500, bits=8), None),
    ("Piano_C4.wav", wav_file(44100, 3000, smpl={"unity": 60, "loops": [(1, 800, 1799)]}), ("ping-pong", 800, 1799)),
    ("Piano_E4.wav", wav_file(48000, 2500, channels=2), None),
    ("Piano_G4.wav", wav_file(22050, 2000, bits=8), None),
    ("Piano-G4.wav", wav_file(22050, 2000), None),
    ("Piano_A4.wav", wav_file(44100, 2000, level=0.01, smpl={"unity": 69, "loops": [(0, 100, 1099)]}),
     ("forward", 100, 1099)),
]
# Too quiet to convert but in idiot mode: its stored loop is reported, but
# no XI sample took it.
QUIET = "Piano_A4.wav"
STORED = {name: loop for name, _, loop in FILES if loop}
INSTRUMENT = "PIANO.XI"
MODULE = "KRIVELAN.XM"
# The instrument's samples in note order, each with the keys the keymap
# gives it (roots 60, 64, 67; halfway between two, the upper one): of the
# two files of G, the first in name order; the quiet A only in idiot mode,
# where nothing is too quiet.
SAMPLES = [("Piano_C4.wav", "C-0 to C#5"), ("Piano_E4.wav", "D-5 to F-5"), ("Piano-G4.wav", "F#5 to B-7")]
SAMPLES_ONE_TO_ONE = SAMPLES[:2] + [("Piano-G4.wav", "F#5 to G-5"), ("Piano_A4.wav", "G#5 to B-7")]

RUNS = [
    ("no option", {}, [], ""),
    ("stored", {"stored": True}, ["--stored"], ""),
    ("instruments", {"instruments": True}, ["--instruments"], ""),
    ("both", {"stored": True, "instruments": True}, ["--stored", "--instruments"], ""),
    ("both, one to one", {"stored": True, "instruments": True}, ["--stored", "--instruments"], "-1"),
]

# What the page shows of each entry and of each sample of an instrument.
ENTRIES = """
    const fields = (element) => {
      const canvas = element.querySelector(':scope > canvas');
      return {...element.dataset, facts: element.querySelector(':scope > .facts')?.textContent ?? null,
              keysText: element.querySelector(':scope > .keys')?.textContent ?? null,
              label: canvas?.getAttribute('aria-label') ?? null, canvas: canvas !== null};
    };
    return [...document.querySelectorAll('#outputs li')].map((item) => ({...fields(item),
        problem: item.querySelector('.mismatch')?.textContent ?? null,
        samples: [...item.querySelectorAll('.sample')].map(fields)}));"""

# The columns of element's picture where its top rows hold the loop marks'
# cyan, or the label's, drawn in it and smoothed towards the loop's band.
LABEL_PIXELS = """
    const canvas = arguments[0].querySelector('canvas');
    const {data, width} = canvas.getContext('2d').getImageData(0, 0, canvas.width, 14);
    const columns = new Set();
    for (let at = 0; at < data.length; at += 4) {
      if (data[at + 1] > 0x80 && data[at + 2] > 0x80 && data[at] < data[at + 1]) columns.add((at / 4) % width);
    }
    return columns.size;"""


def run(page, url, paths, ticked, percent):
    page.open(url, paths)
    for option in ("stored", "instruments"):
        box = page.driver.find_element(By.ID, option)
        check(not box.is_selected(), f"#{option} is on before it is ticked")
        if ticked.get(option):
            box.click()
    state = page.convert("*.*", percent)
    shown = page.driver.execute_script("return document.getElementById('progress-text').textContent")
    return check(state == "done", f"the run with {ticked} did not finish: {state}, {shown!r}")


def entries(page):
    page.results()
    return page.driver.execute_script(ENTRIES)


def check_stored(what, shown, one_to_one):
    """Each stored loop's entry (or sample) names it and its picture marks it
    where the file has it; a loop left out is none."""
    files = {entry["wav"]: entry for entry in shown if "wav" in entry}
    files.update({sample["wav"]: sample for entry in shown for sample in entry["samples"]})
    for name, (kind, first, last) in STORED.items():
        entry = files.get(name, {})
        if name == QUIET and not one_to_one:
            check(entry.get("storedLoop") == "" and "stored loop" not in entry.get("facts", ""),
                  f"{what}: {name}, not converted, has a stored loop: {entry}")
            continue
        check(entry.get("storedLoop") == kind and entry.get("loop") == f"{first}-{last + 1}" and
              entry.get("agrees") == "true", f"{what}: {name}'s entry {entry}, not its {kind} loop {first} to {last}")
        check(f"stored loop: {kind}, frames {first} to {last}" in (entry.get("facts") or ""),
              f"{what}: {name}'s entry says {entry.get('facts')!r}")
        check("stored loop" in (entry.get("label") or ""), f"{what}: {name}'s picture is labelled {entry.get('label')!r}")
        check(one_to_one == (entry.get("outcome") == "one to one"), f"{what}: {name} is {entry.get('outcome')}")
    for name in ("SWEEP.wav", "KICK.wav"):
        check(files.get(name, {}).get("storedLoop") == "", f"{what}: {name} has a stored loop: {files.get(name)}")


def check_instrument(what, shown, expected):
    """The instrument is one entry of its samples in note order, each with
    its picture and its keys; the files left out of it have their own."""
    naming = [entry for entry in shown if entry.get("xi") == INSTRUMENT]
    if not check(len(naming) == 1, f"{what}: {len(naming)} entries name {INSTRUMENT}: {naming}"):
        return
    [entry] = naming
    samples = entry["samples"]
    check(entry.get("samples") is not None and entry.get("agrees") == "true" and entry["problem"] is None,
          f"{what}: the instrument's entry {entry}")
    check([(sample.get("wav"), sample.get("keys")) for sample in samples] == expected,
          f"{what}: the instrument's samples and keys {[(s.get('wav'), s.get('keys')) for s in samples]}, not {expected}")
    for sample in samples:
        check(sample["canvas"] and sample.get("agrees") == "true" and sample.get("keysText") == f"Plays on {sample.get('keys')}",
              f"{what}: sample {sample.get('wav')}: {sample}")
    # The second file of G is left out with a line, and no entry.
    others = {entry["wav"] for entry in shown if "wav" in entry}
    alone = {"PAD.wav", "SWEEP.wav", "HORN.aiff", "KICK.wav", "Piano_A4.wav"} - {wav for wav, _ in expected}
    check(others == alone, f"{what}: the entries of files besides the instrument are {sorted(others)}, not {sorted(alone)}")


def xi_samples(xi):
    """Each sample's (length in frames, relative note, finetune) of an XI file."""
    count = struct.unpack_from("<H", xi, 296)[0]
    found = []
    for index in range(count):
        at = 298 + 40 * index
        length, = struct.unpack_from("<I", xi, at)
        finetune, kind, _, relative = struct.unpack_from("<bBBb", xi, at + 13)
        found.append((length // (2 if kind & 0x10 else 1), relative, finetune, kind & 3))
    return found


# Every AudioBuffer the page starts playing, with its playback rate.
CATCH_PLAYED = """
    window.played = [];
    const Played = AudioBufferSourceNode;
    window.AudioBufferSourceNode = class extends Played {
      constructor(context, options) {
        super(context, options);
        window.played.push({length: options.buffer.length, rate: options.buffer.sampleRate * options.playbackRate});
      }
    };"""

# Keys by their place, the note each plays, and the sample the keymap gives it.
KEYBOARD = [("KeyZ", 48, 0), ("KeyQ", 60, 0), ("Digit2", 61, 0), ("KeyW", 62, 1), ("KeyR", 65, 1), ("Digit5", 66, 2),
            ("KeyU", 71, 2)]


def check_keyboard(page, xi):
    """Keys pressed on the instrument's entry: each sounds its sample (its
    length; a ping-pong loop is played unfolded) at the key's rate."""
    page.driver.execute_script(CATCH_PLAYED)
    item = next(item for item in page.driver.find_elements(By.CSS_SELECTOR, "#outputs li")
                if item.get_attribute("data-xi") == INSTRUMENT)
    item.click()
    samples = xi_samples(xi)
    for at, (code, note, index) in enumerate(KEYBOARD):
        page.driver.execute_script(
            "document.dispatchEvent(new KeyboardEvent('keydown', {code: arguments[0], bubbles: true}))", code)
        page.wait_for(lambda: page.driver.execute_script("return window.played.length") > at, 60, f"key {code}")
        played = page.driver.execute_script("return window.played[arguments[0]]", at)
        length, relative, finetune, kind = samples[index]
        loop_start, loop_length = struct.unpack_from("<II", xi, 298 + 40 * index + 4)
        frame = 2 if xi[298 + 40 * index + 14] & 0x10 else 1
        expected_length = (loop_start + 2 * loop_length) // frame if kind == 2 else length
        rate = 8363 * 2 ** ((relative + finetune / 128 + note - 48) / 12)
        check(played["length"] == expected_length and abs(played["rate"] / rate - 1) < 1e-4,
              f"key {code} (note {note}): played {played}, not sample {index + 1} ({expected_length} frames) at {rate:.1f}")
    page.driver.find_element(By.CSS_SELECTOR, "#audition .stop").click()


def main():
    work = tempfile.mkdtemp(prefix="krivelan-sampler-page-")
    fixtures, downloads = os.path.join(work, "files"), os.path.join(work, "downloads")
    os.mkdir(fixtures)
    os.mkdir(downloads)
    paths = []
    for name, data, _ in FILES:
        paths.append(os.path.join(fixtures, name))
        with open(paths[-1], "wb") as file:
            file.write(data)
    server = browser.serve(site)
    driver = browser.start_browser(downloads)
    try:
        url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
        page = browser.Page(driver, url)
        for what, ticked, options, percent in RUNS:
            print(f"== {what}", flush=True)
            arguments = [*options, "*.*", *([percent] if percent else [])]
            grid, files = browser.native_run(native_build, check, paths, arguments, pack=bool(options))
            if not run(page, url, paths, ticked, percent):
                continue  # nothing of it to save or compare
            browser.compare_grids(check, what, page.grid(), grid)
            shown = entries(page)
            made = browser.zipped_outputs(page, downloads)
            check(made == files, f"{what}: the XI files {sorted(made)} are not the native ones {sorted(files)} byte for "
                                 f"byte: {sorted(name for name in made if made[name] != files.get(name))}")
            if ticked.get("stored"):
                check_stored(what, shown, one_to_one=percent == "-1")
            if ticked.get("instruments"):
                check_instrument(what, shown, SAMPLES_ONE_TO_ONE if percent == "-1" else SAMPLES)
            if what == "stored":
                pad = next(item for item in driver.find_elements(By.CSS_SELECTOR, "#outputs li")
                           if item.get_attribute("data-wav") == "PAD.wav")
                driver.execute_script("arguments[0].scrollIntoView()", pad)
                page.wait_for(lambda: driver.execute_script("return arguments[0].querySelector('canvas').width > 0", pad),
                              60, "PAD.wav's picture")
                columns = driver.execute_script(LABEL_PIXELS, pad)
                check(columns > 10, f"stored: PAD.wav's picture shows 'stored loop' in {columns} cyan columns at its top")
            if what == "both":
                check_keyboard(page, made.get(INSTRUMENT, b""))
                modules, _ = browser.native_bank(native_build, files, MODULE)
                status = browser.save_as_one_module(page)
                check(status == f"Saved {MODULE}." and
                      open(browser.wait_for_download(downloads, MODULE), "rb").read() == modules.get(MODULE),
                      f"both: Save as one module ({status!r}) did not give the native krivelan-bank's {MODULE}")
                violations = browser.axe_violations(page, axe)
                check(not violations, "axe-core, an instrument's entry: " + "; ".join(violations))
        check.stayed_on_machine(page)
    finally:
        browser.end_session(driver, [server], [work])
    return check.status("the page with stored loops and instruments converted the files as krivelan-pack does")


if __name__ == "__main__":
    sys.exit(main())
