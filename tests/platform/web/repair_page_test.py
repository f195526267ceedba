#!/usr/bin/python3
"""The page's "Also convert files that need a change first", in headless
Chromium.

libsndfile writes WAV, AIFF and AIFC files that the converter refuses and
reads them back for the reference (make_wav_fixtures.py, with
python3-soundfile and numpy: the mean of the channels, rounded half to
even, clipped to 16 bits). With the option on, the page runs krivelan-pack
on them one to one (-1): its console must be the native krivelan-pack's
report cell for cell and colour for colour, its XI files the native ones
byte for byte, each entry of the results list must say what was changed,
its picture must agree with the XI file, and each XI file's samples must be
the reference exactly. A mono 16-bit file passes through as the native
converter makes it, and an IMA ADPCM file is refused as undecodable.
"Play original" of a changed stereo file must sound both of its channels,
as the browser decodes the file; of an AIFF file, which Chromium and Firefox
do not decode, the mono copy, and its entry must say so (WebKit decodes it,
and plays both of its channels). A stereo file that
begins quietly is trimmed at the default level, and its picture must shade
the cut of its changed copy. With the option off, the page's console is
the native krivelan's report cell for cell, no entry says anything was
changed, and each refused file that the option would convert says so, with
the change. axe-core must find no violation in the list of changed files. No
request may leave 127.0.0.1 and the browser's console must stay free of
errors.

  repair_page_test.py SITE NATIVE_BUILD AXE
    SITE          the built web folder (build-web/site)
    NATIVE_BUILD  a native build with krivelan, krivelan-pack and terminal_screen (build-release)
    AXE           axe-core's axe.min.js
"""
import json
import os
import subprocess
import sys
import tempfile

import numpy
import soundfile

sys.path.insert(0, os.path.dirname(__file__))
import browser  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402

site, native_build, axe = (os.path.abspath(p) for p in sys.argv[1:4])
check = browser.Checks()


def sound(name, container, subtype, channels, rate, edit=None, endian=None):
    return {"name": name, "container": container, "subtype": subtype, "channels": channels, "rate": rate,
            "frames": 3001, **({"edit": edit} if edit else {}), **({"endian": endian} if endian else {})}


EXTENSIONS = {"WAV": "wav", "WAVEX": "wav", "AIFF": "aiff", "AIFC": "aifc"}


def file_name(case):
    return f"{case['name']}.{EXTENSIONS[case['container']]}"


# Each refused file with the change its entry names.
CHANGED = [
    (sound("STEREO16", "WAV", "PCM_16", 2, 44100), "stereo: mixed to mono 16-bit"),
    (sound("STEREO24", "WAV", "PCM_24", 2, 48000), "stereo, 24-bit: mixed to mono 16-bit"),
    (sound("FLOAT32", "WAV", "FLOAT", 1, 44100), "32-bit float: converted to 16-bit"),
    (sound("ALAW", "WAV", "ALAW", 1, 8000), "A-law: decoded to 16-bit"),
    (sound("MULAW", "WAV", "ULAW", 1, 8000), "µ-law: decoded to 16-bit"),
    (sound("EXTENS24", "WAVEX", "PCM_24", 1, 96000), "24-bit, extensible header: converted to 16-bit"),
    (sound("STEREO8", "WAV", "PCM_U8", 2, 22050), "stereo, 8-bit: mixed to mono 16-bit"),
    (sound("THREE", "WAV", "PCM_16", 3, 44100), "3 channels: mixed to mono 16-bit"),
    (sound("LONGRIFF", "WAV", "PCM_16", 1, 44100, "riff_counts_8_more"),
     "wrong length in header: data length corrected"),
    (sound("APPENDED", "WAV", "PCM_16", 2, 44100, "appended"), "stereo, wrong length in header: mixed to mono 16-bit"),
    (sound("AIFF24", "AIFF", "PCM_24", 2, 44100), "AIFF, stereo, 24-bit: mixed to mono 16-bit"),
    (sound("AIFCSOWT", "AIFC", "PCM_16", 1, 22050, endian="LITTLE"), "AIFC: read as WAV"),
]
TAKEN = sound("MONO16", "WAV", "PCM_16", 1, 44100)
UNDECODABLE = sound("IMA", "WAV", "IMA_ADPCM", 2, 22050)

# A tone of 441 Hz on the left, of 662 Hz on the right: "Play original" of
# its changed entry must sound both.
TWO_TONES = "TWOTONES.wav"
TONE_HZ = (441, 662)
# Silence, then a tone: the trim cuts the silence, whose length in the picked
# file's bytes differs from its length in the copy's.
QUIET_START = "QUIETST.wav"


def make_files(folder):
    cases = [case for case, _ in CHANGED] + [TAKEN, UNDECODABLE]
    subprocess.run(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "make_wav_fixtures.py"), folder],
                   input=json.dumps(cases).encode(), check=True)
    rate = 44100
    times = numpy.arange(rate) / rate
    tones = numpy.stack([0.5 * numpy.sin(2 * numpy.pi * hertz * times) for hertz in TONE_HZ], axis=1)
    soundfile.write(os.path.join(folder, TWO_TONES), tones, rate, "PCM_16")
    tone = 0.5 * numpy.sin(numpy.arange(4000) / 10.0)
    samples = numpy.concatenate([numpy.zeros(1000), tone])
    quiet = os.path.join(os.path.dirname(folder), QUIET_START)
    soundfile.write(quiet, numpy.stack([samples, samples], axis=1), 22050, "PCM_16")
    paths = [os.path.join(folder, file_name(case)) for case in cases] + [os.path.join(folder, TWO_TONES)]
    return sorted(paths), quiet


def xi_samples(data):
    """A 16-bit XI file's samples as WAV values: each sample is the one
    before plus the stored difference, and a tracker plays the complement of
    the WAV's sample."""
    check(data[312] & 0x10, "an XI file of 8-bit samples, where 16 bits were made")
    played = numpy.cumsum(numpy.frombuffer(data, "<i2", offset=338), dtype=numpy.int64)
    return ~((played + 32768) % 65536 - 32768)


def reference(folder, name):
    return numpy.fromfile(os.path.join(folder, f"{name}.ref"), "<i2").astype(numpy.int64)


def run(page, url, files, repair, percent="-1"):
    page.open(url, files)
    box = page.driver.find_element(By.ID, "repair")
    check(not box.is_selected(), "the option is on before it is ticked")
    if repair:
        box.click()
    check(page.convert("*.*", percent) == "done", f"the run (option {'on' if repair else 'off'}) did not finish")


def check_changed(page, downloads, folder, native):
    """The entries and XI files of the run with the option on, against the
    reference and native's XI files: krivelan's and krivelan-pack's."""
    entries = {entry["wav"]: entry for entry in page.results()}
    made = browser.zipped_outputs(page, downloads)
    check(made == native["pack"], f"the XI files {sorted(made)} are not krivelan-pack's {sorted(native['pack'])}, "
                                  f"byte for byte: {sorted(name for name in made if made[name] != native['pack'].get(name))}")
    for case, change in CHANGED:
        name = case["name"]
        entry = entries.get(file_name(case), {})
        check(entry.get("change") == change, f"{name}: the entry says {entry.get('change')!r}, not {change!r}")
        check(entry.get("outcome") == "one to one" and entry.get("agrees") == "true",
              f"{name}: entry {entry}, not a copy one to one whose picture agrees with its XI file")
        xi = made.get(f"{name}.XI")
        if not check(xi is not None, f"{name}: no XI file among {sorted(made)}"):
            continue
        got, want = xi_samples(xi), reference(folder, name)
        if check(len(got) == len(want), f"{name}: {len(got)} samples in the XI file, {len(want)} in the reference"):
            differ = numpy.flatnonzero(got != want)
            check(len(differ) == 0, f"{name}: {len(differ)} samples differ from libsndfile's reading, "
                                    f"the first at {differ[:1]} by {(got - want)[differ[:1]]}")
    mono = entries.get("MONO16.wav", {})
    check(mono.get("change") == "", f"MONO16: the entry says {mono.get('change')!r} was changed")
    check(made.get("MONO16.XI") == native["krivelan"].get("MONO16.XI"), "MONO16: its XI file is not krivelan's")
    ima = entries.get("IMA.wav", {})
    check(ima.get("outcome") == "wav refused" and ima.get("message") == "ADPCM cannot be decoded" and
          ima.get("change") == "", f"IMA: entry {ima}, not refused as undecodable")


def check_would_change(page):
    """With the option off: no entry was changed, and each refused WAV file
    that krivelan-pack converts says what the change would be."""
    entries = {entry["wav"]: entry for entry in page.results(pictures=False)}
    changed = [name for name, entry in entries.items() if entry.get("change")]
    check(not changed, f"the option off: entries say {changed} were changed")
    for case, change in CHANGED:
        if EXTENSIONS[case["container"]] != "wav":
            continue
        entry = entries.get(file_name(case), {})
        check(entry.get("outcome") == "wav refused" and entry.get("wouldChange") == change,
              f"the option off: {file_name(case)} says {entry.get('wouldChange')!r} would change, not {change!r}")
        text = page.driver.execute_script(
            "return [...document.querySelectorAll('#outputs li')].find((item) => item.dataset.wav === arguments[0])"
            "?.querySelector('.change')?.textContent", file_name(case))
        check(text == f"“Also convert files that need a change first” would convert it: {change}",
              f"the option off: {file_name(case)}'s entry says {text!r}")
    for name in ("IMA.wav", "MONO16.wav"):
        check(entries.get(name, {}).get("wouldChange") == "", f"the option off: {name} says it would change")


# Every AudioBuffer the page starts playing is kept in window.played, and
# every note the page shows in window.shown: a short sound may end, and its
# note clear, before the test gets to read it.
CATCH_PLAYED = """
    window.played = [];
    window.shown = [];
    const note = document.querySelector('#audition .note');
    new MutationObserver(() => { if (note.textContent) window.shown.push(note.textContent); })
        .observe(note, {childList: true, characterData: true, subtree: true});
    const Played = AudioBufferSourceNode;
    window.AudioBufferSourceNode = class extends Played {
      constructor(context, options) {
        super(context, options);
        window.played.push(options.buffer);
      }
    };"""


def play_original(page, wav):
    """Presses Play original on wav's entry and gives what sounded: the
    buffer's channels, rate and length, each channel's frequency from its
    rising zero crossings and, for one channel, its samples in 16-bit
    steps, the note the page shows, and the entry's word on playing the mono
    copy (None without one)."""
    page.driver.execute_script(CATCH_PLAYED)
    item = next(item for item in page.driver.find_elements(By.CSS_SELECTOR, "#outputs li")
                if item.get_attribute("data-wav") == wav)
    item.find_element(By.CSS_SELECTOR, "button.play-original").click()
    page.wait_for(lambda: page.driver.execute_script("return window.played.length > 0 && window.shown.length > 0"), 60,
                  f"{wav}'s Play original")
    played = page.driver.execute_script("""
        const [buffer] = window.played;
        const rising = (data) => data.reduce((count, value, at) => count + (at > 0 && data[at - 1] < 0 && value >= 0), 0);
        const item = [...document.querySelectorAll('#outputs li')].find((entry) => entry.dataset.wav === arguments[0]);
        return {channels: buffer.numberOfChannels, rate: buffer.sampleRate, length: buffer.length,
                hertz: [...Array(buffer.numberOfChannels).keys()].map((channel) =>
                    rising(buffer.getChannelData(channel)) * buffer.sampleRate / buffer.length),
                samples: buffer.numberOfChannels === 1 ? [...buffer.getChannelData(0)].map((value) => value * 32768) : null,
                note: window.shown[0] ?? '',
                playsCopy: item.querySelector('.plays-copy')?.textContent ?? null};""", wav)
    page.driver.find_element(By.CSS_SELECTOR, "#audition .stop").click()
    return played


def check_play_original(page, folder):
    stereo = play_original(page, TWO_TONES)
    stereo.pop("samples")
    check(stereo["channels"] == 2 and all(abs(got - want) < 0.01 * want for got, want in zip(stereo["hertz"], TONE_HZ))
          and stereo["playsCopy"] is None and stereo["note"] == "the file as recorded",
          f"{TWO_TONES}: Play original sounded {stereo}, not {TONE_HZ} Hz in its two channels as recorded")
    aiff = play_original(page, "AIFF24.aiff")
    copy = aiff.pop("samples")
    if aiff["note"] == "the file as recorded":
        # A browser that decodes AIFF (WebKit) plays the file itself, as a stereo WAV file.
        check(aiff["channels"] == 2 and aiff["playsCopy"] is None,
              f"AIFF24.aiff: Play original sounded {aiff}, decoded by the browser, not in its two channels")
        return
    check(aiff["channels"] == 1 and aiff["rate"] == 44100 and aiff["note"] == "the mono copy of AIFF24.aiff" and
          aiff["playsCopy"] is not None and "plays the mono copy" in aiff["playsCopy"],
          f"AIFF24.aiff: Play original sounded {aiff}, not its mono copy saying so")
    check(numpy.array_equal(numpy.array(copy), reference(folder, "AIFF24")),
          "AIFF24.aiff: Play original did not sound the samples of its mono copy")


def loud_from(page):
    """The first column of the first entry's picture where the wave (drawn
    in #55ff55) spans more than a few pixels, or -1."""
    return page.driver.execute_script("""
        const canvas = document.querySelector('#outputs canvas');
        const {width, height, data} = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
        for (let x = 0; x < width; ++x) {
          let wave = 0;
          for (let y = 0; y < height; ++y) {
            const at = 4 * (y * width + x);
            if (data[at] === 0x55 && data[at + 1] === 0xff && data[at + 2] === 0x55) ++wave;
          }
          if (wave > 4) return x;
        }
        return -1;""")


def main():
    work = tempfile.mkdtemp(prefix="krivelan-repair-page-")
    fixtures, downloads = os.path.join(work, "files"), os.path.join(work, "downloads")
    os.mkdir(fixtures)
    os.mkdir(downloads)
    server = browser.serve(site)
    driver = browser.start_browser(downloads)
    try:
        files, quiet = make_files(fixtures)
        url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
        page = browser.Page(driver, url)
        arguments = ["*.*", "-1"]
        krivelan_grid, krivelan_files = browser.native_run(native_build, check, files, arguments)
        pack_grid, pack_files = browser.native_run(native_build, check, files, arguments, pack=True)

        print("== the option off: krivelan's report", flush=True)
        run(page, url, files, repair=False)
        browser.compare_grids(check, "the option off", page.grid(), krivelan_grid)
        check_would_change(page)

        print("== the option on: krivelan-pack's report, the files converted from their changed copies", flush=True)
        run(page, url, files, repair=True)
        browser.compare_grids(check, "the option on", page.grid(), pack_grid)
        check_changed(page, downloads, fixtures, {"krivelan": krivelan_files, "pack": pack_files})

        print("== the option on: Play original of a stereo file and of one the browser cannot decode", flush=True)
        check_play_original(page, fixtures)
        violations = browser.axe_violations(page, axe)
        check(not violations, "axe-core, the list of changed files: " + "; ".join(violations))

        print("== the option on: a trimmed file's picture drawn from its changed copy", flush=True)
        run(page, url, [quiet], repair=True, percent="")
        entry = (page.results() or [{}])[0]
        check(entry.get("outcome") == "cut" and int(entry.get("cut", 0)) > 900 and entry.get("agrees") == "true",
              f"{QUIET_START}: entry {entry}, not cut where its picture shades the cut")
        # The tone begins a fifth of the way in (1000 of 5000 frames); read
        # from the picked stereo file, it would begin beyond two fifths.
        begins = loud_from(page)
        check(100 <= begins <= 140, f"{QUIET_START}: its picture's tone begins at column {begins} of 600, not 120")
        check.stayed_on_machine(page)
    finally:
        browser.end_session(driver, [server], [work])
    return check.status("the page converted the files that need a change first as krivelan-pack does")


if __name__ == "__main__":
    sys.exit(main())
