#!/usr/bin/python3
"""The page's "Also convert files that need a change first", in headless
Chromium.

libsndfile writes WAV files that the converter refuses and reads them back
for the reference (make_wav_fixtures.py, with python3-soundfile and numpy:
the mean of the channels, rounded, clipped to 16 bits). With the option on,
the page converts them one to one (-1): each entry of the results list says
what was changed, its picture agrees with the XI file, and each XI file's
samples are the reference's within one step. A mono 16-bit file passes
through as the native converter makes it, and a file that cannot be decoded
keeps its refusal. A stereo file that begins quietly is trimmed at the
default level, and its picture must shade the cut of its changed copy. With
the option off, the page's console is the native
report cell for cell and no entry says anything was changed. No request may
leave 127.0.0.1 and the browser's console must stay free of errors.

  repair_page_test.py SITE NATIVE_BUILD
    SITE          the built web folder (build-web/site)
    NATIVE_BUILD  a native build with krivelan and terminal_screen (build-release)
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

site, native_build = (os.path.abspath(p) for p in sys.argv[1:3])
check = browser.Checks()


def wav(name, container, subtype, channels, rate, edit=None):
    return {"name": name, "container": container, "subtype": subtype, "channels": channels, "rate": rate,
            "frames": 3001, **({"edit": edit} if edit else {})}


# Each refused file with the change its entry names.
REPAIRED = [
    (wav("STEREO16", "WAV", "PCM_16", 2, 44100), "stereo: mixed to mono 16-bit"),
    (wav("STEREO24", "WAV", "PCM_24", 2, 48000), "stereo, 24-bit: mixed to mono 16-bit"),
    (wav("FLOAT32", "WAV", "FLOAT", 1, 44100), "32-bit float: converted to 16-bit"),
    (wav("ALAW", "WAV", "ALAW", 1, 8000), "A-law: converted to 16-bit"),
    (wav("MULAW", "WAV", "ULAW", 1, 8000), "µ-law: converted to 16-bit"),
    (wav("EXTENS24", "WAVEX", "PCM_24", 1, 96000), "24-bit, extensible header: converted to 16-bit"),
    (wav("STEREO8", "WAV", "PCM_U8", 2, 22050), "stereo, 8-bit: mixed to mono 16-bit"),
    (wav("LONGRIFF", "WAV", "PCM_16", 1, 44100, "riff_counts_8_more"), "wrong length in header: header rewritten"),
    (wav("APPENDED", "WAV", "PCM_16", 2, 44100, "appended"), "stereo, wrong length in header: mixed to mono 16-bit"),
]
TAKEN = wav("MONO16", "WAV", "PCM_16", 1, 44100)
UNDECODABLE = wav("IMA", "WAV", "IMA_ADPCM", 2, 22050)


# Silence, then a tone: the trim cuts the silence, whose length in the picked
# file's bytes differs from its length in the copy's.
QUIET_START = "QUIETST.wav"


def make_files(folder):
    cases = [layout for layout, _ in REPAIRED] + [TAKEN, UNDECODABLE]
    subprocess.run(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "make_wav_fixtures.py"), folder],
                   input=json.dumps(cases).encode(), check=True)
    tone = 0.5 * numpy.sin(numpy.arange(4000) / 10.0)
    samples = numpy.concatenate([numpy.zeros(1000), tone])
    soundfile.write(os.path.join(folder, QUIET_START), numpy.stack([samples, samples], axis=1), 22050, "PCM_16")
    return sorted(os.path.join(folder, f"{case['name']}.wav") for case in cases)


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


def saved(page, downloads):
    for name in os.listdir(downloads):
        os.remove(os.path.join(downloads, name))
    page.save_each()
    return {name: open(browser.wait_for_download(downloads, name), "rb").read() for name in page.output_names()}


def check_repaired(page, downloads, folder, native_files):
    entries = {entry["wav"]: entry for entry in page.results()}
    made = saved(page, downloads)
    for layout, change in REPAIRED:
        name = layout["name"]
        entry = entries.get(f"{name}.wav", {})
        check(entry.get("change") == change, f"{name}: the entry says {entry.get('change')!r}, not {change!r}")
        check(entry.get("outcome") == "one to one" and entry.get("agrees") == "true",
              f"{name}: entry {entry}, not a copy one to one whose picture agrees with its XI file")
        xi = made.get(f"{name}.xi") or made.get(f"{name}.XI")
        if not check(xi is not None, f"{name}: no XI file among {sorted(made)}"):
            continue
        got, want = xi_samples(xi), reference(folder, name)
        if check(len(got) == len(want), f"{name}: {len(got)} samples in the XI file, {len(want)} in the reference"):
            worst = int(numpy.max(numpy.abs(got - want)))
            check(worst <= 1, f"{name}: a sample {worst} steps from libsndfile's reading")
    mono = entries.get("MONO16.wav", {})
    check(mono.get("change") == "", f"MONO16: the entry says {mono.get('change')!r} was changed")
    native_mono = {name: data for name, data in native_files.items() if name.upper().startswith("MONO16.")}
    check(native_mono and all(made.get(name) == data for name, data in native_mono.items()),
          "MONO16: its XI file is not the native one")
    ima = entries.get("IMA.wav", {})
    check(ima.get("outcome") == "wav refused" and ima.get("change") == "",
          f"IMA: entry {ima}, not refused as it was picked")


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
        files = make_files(fixtures)
        url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
        page = browser.Page(driver, url)
        expected_grid, native_files = browser.native_run(native_build, check, files, ["*.*", "-1"])

        print("== the option off: the command line's report", flush=True)
        run(page, url, files, repair=False)
        browser.compare_grids(check, "the option off", page.grid(), expected_grid)
        changed = [entry["wav"] for entry in page.results(pictures=False) if entry.get("change")]
        check(not changed, f"the option off: entries say {changed} were changed")

        print("== the option on: the refused files converted from their changed copies", flush=True)
        run(page, url, files, repair=True)
        check_repaired(page, downloads, fixtures, native_files)

        print("== the option on: a trimmed file's picture drawn from its changed copy", flush=True)
        run(page, url, [os.path.join(fixtures, QUIET_START)], repair=True, percent="")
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
    return check.status("the page converted the files that need a change first")


if __name__ == "__main__":
    sys.exit(main())
