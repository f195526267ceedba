#!/usr/bin/python3
"""Hearing and seeing the converter's instruments as the web edition will.

First the page's modules under Node's test runner (the XI reader, the
picture, the tracker keyboard), then, in the browser engine of
KRIVELAN_ENGINE (browser.py), a test page that
serves those modules plays XI files the native converter made from 441 Hz
tones recorded at 8000, 22050, 44100 and 48000 Hz, 8- and 16-bit, in normal
and in idiot mode, through an OfflineAudioContext. The frequency measured
must be what the XI's relative note and finetune give on C-5 within 0.1
cent, and 441 Hz within 0.6 cent; the WAV played as recorded must give
441 Hz within 0.1 cent; the keys Q, W and Z must give C-5, D-5 and C-4 within
0.1 cent of their ratios, and no note when typed into a text field; a looped
instrument must keep sounding past its length until stopped, a one-shot must
fall silent; the picture drawn on a canvas must shade the part the trim cut,
up to the cut the native report shows. No request may leave 127.0.0.1 and
the browser's console must stay free of errors.

  audition_test.py NATIVE_BUILD
    NATIVE_BUILD  a native build with krivelan and krivelan_examples
                  (build-release or build)
"""
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

from selenium.webdriver.common.by import By

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import browser  # noqa: E402

source = os.path.normpath(os.path.join(here, "..", "..", ".."))
native_build = os.path.abspath(sys.argv[1])
native = os.path.join(native_build, "krivelan")
check = browser.Checks()

TONE_HZ = 441.0
RATES = (8000, 22050, 44100, 48000)
C4, C5 = 48, 60


def cents(frequency, reference):
    return 1200 * math.log2(frequency / reference)


def write_wav(path, rate, bits, values):
    """A mono PCM file of values in [-1, 1]: 8-bit unsigned around 128 at
    100/128 of full scale, 16-bit signed at 20000."""
    if bits == 8:
        data = bytes(128 + round(100 * value) for value in values)
    else:
        data = struct.pack(f"<{len(values)}h", *(round(20000 * value) for value in values))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(bits // 8)
        out.setframerate(rate)
        out.writeframes(data)


def tone(rate, seconds, silence=0.05):
    """A sine of 441 Hz after a stretch of silence, which the trim cuts."""
    lead = [0.0] * round(rate * silence)
    return lead + [math.sin(2 * math.pi * TONE_HZ * i / rate) for i in range(round(rate * seconds))]


def tone_name(rate, bits):
    return f"{bits}B{rate}.WAV"


def make_files(folder):
    """The tones, a short one-shot and a prepared loop: ten whole periods of a
    cosine and two frames, so that the second-to-last frame equals the first."""
    for rate in RATES:
        for bits in (8, 16):
            write_wav(os.path.join(folder, tone_name(rate, bits)), rate, bits, tone(rate, 1.5))
    write_wav(os.path.join(folder, "SHOT.WAV"), 44100, 16, tone(44100, 0.02))
    write_wav(os.path.join(folder, "LOOP.WAV"), 44100, 8, [math.cos(2 * math.pi * i / 100) * 0.9 for i in range(1002)])


def convert(wavs, folder, arguments):
    """The native converter on copies of the WAV files in folder: its
    report's line for each file by name."""
    os.mkdir(folder)
    for name in os.listdir(wavs):
        shutil.copy(os.path.join(wavs, name), folder)
    report = subprocess.run([native, *arguments], cwd=folder, check=True, capture_output=True, text=True).stdout
    return {line.split()[0]: line for line in report.splitlines() if line.strip()}


# WebKit's OfflineAudioContext now and then renders a stretch of silence
# inside a buffer that the others render whole; the tone is then measured on
# the longest stretch without such a dropout. Elsewhere a dropout is a fault.
DROPOUTS_SEEN = {"webkit"}


def dropouts_note(played, what):
    """Checks that a dropout inside the tone is one of the engine's own, and
    says how many there were."""
    count = played["dropouts"]
    check(count == 0 or browser.ENGINE_NAME in DROPOUTS_SEEN, f"{what}: {count} stretches of silence inside the tone")
    return f" (measured around {count} dropout{'s' if count > 1 else ''} of the engine's rendering)" if count else ""


def check_pitch(page, mode, lines):
    for rate in RATES:
        for bits in (8, 16):
            name = tone_name(rate, bits)
            played = page.call("measurePlay", f"{mode}/{name[:-4]}.XI")
            on_c5 = 8363 * 2 ** ((played["relativeNote"] + 12 + played["finetune"] / 128) / 12)
            by_rule = cents(played["frequency"], TONE_HZ * on_c5 / rate)
            by_tone = cents(played["frequency"], TONE_HZ)
            print(f"{mode:6} {name:12} relative note {played['relativeNote']:3} finetune {played['finetune']:3}: "
                  f"{played['frequency']:.4f} Hz, {by_rule:+.4f} cent from the rule, {by_tone:+.4f} from 441 Hz"
                  f"{dropouts_note(played, f'{mode} {name}')}", flush=True)
            check(played["bits"] == bits and played["loopType"] == "none", f"{mode} {name}: decoded as {played}")
            check("idiot mode" in lines[name] if mode == "idiot" else "cutted samples" in lines[name],
                  f"{mode} {name}: the native report says {lines[name]!r}")
            check(abs(by_rule) < 0.1, f"{mode} {name}: {by_rule:+.4f} cent from what the XI's pitch gives")
            check(abs(by_tone) < 0.6, f"{mode} {name}: {by_tone:+.4f} cent from 441 Hz")


def check_originals(page):
    worst = 0
    for rate in RATES:
        for bits in (8, 16):
            name = tone_name(rate, bits)
            played = page.call("measureOriginal", f"wav/{name}", bits, rate)
            off = cents(played["frequency"], TONE_HZ)
            note = dropouts_note(played, f"{name} played as recorded")
            if note:
                print(f"{name} played as recorded{note}", flush=True)
            worst = max(worst, abs(off))
            check(abs(off) < 0.1, f"{name} played as recorded: {off:+.4f} cent from 441 Hz")
    print(f"the WAV files played as recorded: at most {worst:.4f} cent from 441 Hz", flush=True)


def check_keys(page):
    """Q, W and Z pressed on the page; the same typed into a text field."""
    body = page.driver.find_element(By.TAG_NAME, "body")
    for key in "qwz":
        body.send_keys(key)
    page.driver.find_element(By.ID, "field").send_keys("qwz")
    notes = page.driver.execute_script("return window.audition.notes")
    if not check(notes == [C5, C5 + 2, C4], f"the keys Q, W, Z and the same typed into a field gave notes {notes}"):
        return
    xi = f"normal/{tone_name(44100, 16)[:-4]}.XI"
    on_c5 = page.call("measurePlay", xi, C5)
    dropouts_note(on_c5, "C-5")
    for key, note, ratio in (("Q", C5, 1), ("W", C5 + 2, 2 ** (2 / 12)), ("Z", C4, 0.5)):
        played = page.call("measurePlay", xi, note)
        off = cents(played["frequency"] / on_c5["frequency"], ratio)
        print(f"key {key}: {off:+.4f} cent from its ratio to C-5{dropouts_note(played, f'key {key}')}", flush=True)
        check(abs(off) < 0.1, f"key {key}: {off:+.4f} cent from its ratio to C-5")


def check_loops(page):
    """The loop lasts 1001 frames, the one-shot 882 (0.02 s at about 44100 Hz):
    after 0.1 s only the loop still sounds, until it is stopped."""
    looped = page.call("peaks", "normal/LOOP.XI", 0.5, 0.1)
    check(looped["loopType"] == "forward" and looped["loopLength"] == 1001 and looped["after"] > 0.5 and
          not looped["ended"], f"the looped instrument: {looped}")
    shot = page.call("peaks", "normal/SHOT.XI", 0.5, 0.1)
    check(shot["loopType"] == "none" and shot["before"] > 0.3 and shot["after"] == 0 and shot["ended"],
          f"the one-shot: {shot}")
    # The stop comes at a suspension of the rendering, which Firefox's
    # OfflineAudioContext cannot make.
    if not page.driver.execute_script("return 'suspend' in OfflineAudioContext.prototype"):
        print("the loop's stop: not checked, the browser cannot suspend an OfflineAudioContext", flush=True)
        return
    stopped = page.call("peaks", "normal/LOOP.XI", 0.5, 0.21, 0.2)
    check(stopped["before"] > 0.5 and stopped["after"] == 0 and stopped["ended"],
          f"the looped instrument stopped at 0.2 s: {stopped}")


def check_picture(page, lines):
    name = tone_name(44100, 16)
    cut = int(re.search(r"cutted samples:\s*(\d+)", lines[name]).group(1))
    drawn = page.call("drawn", f"normal/{name[:-4]}.XI", f"wav/{name}", 16, 1000, 100)
    colours, expected = drawn["colours"], drawn["expected"]
    check(drawn["trimmedTo"] == cut, f"the picture's shaded part ends at {drawn['trimmedTo']}, the cut is {cut}")
    check(drawn["startX"] > 10 and colours == {"trimmed": expected["trimmed"], "start": expected["start"],
                                               "after": expected["background"]},
          f"the picture on a canvas, around its start mark at x = {drawn['startX']}: {colours}")


class AuditionPage(browser.Page):
    def call(self, function, *arguments):
        """Awaits window.audition[function](...arguments) on the page."""
        result = self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            window.audition[arguments[0]](...arguments[1]).then(done, (error) => done({error: String(error)}));""",
                                                  function, list(arguments))
        if isinstance(result, dict) and "error" in result:
            raise RuntimeError(f"{function}{arguments}: {result['error']}")
        return result


def node_tests():
    print("== the page's modules under Node's test runner", flush=True)
    tests = [os.path.join(here, f"{name}_test.mjs") for name in ("xi_file", "waveform", "tracker_keys")]
    run = subprocess.run(["node", "--test", *tests], env={**os.environ, "KRIVELAN_NATIVE_BUILD": native_build})
    check(run.returncode == 0, "the modules' tests under Node failed")


def main():
    node_tests()
    print(f"== instruments played and drawn in {browser.ENGINE_NAME}", flush=True)
    served = tempfile.mkdtemp(prefix="krivelan-audition-")
    downloads = tempfile.mkdtemp(prefix="krivelan-downloads-")
    wavs = os.path.join(served, "wav")
    os.mkdir(wavs)
    make_files(wavs)
    lines = {mode: convert(wavs, os.path.join(served, mode), arguments)
             for mode, arguments in (("normal", ["*.WAV"]), ("idiot", ["*.WAV", "-1"]))}
    shutil.copytree(os.path.join(source, "src", "page"), os.path.join(served, "site"))
    for name in ("audition_page.html", "audition_page.js"):
        shutil.copy(os.path.join(here, name), served)
    server = browser.serve(served)
    origin = f"http://127.0.0.1:{server.server_port}/"
    driver = browser.start_browser(downloads)
    driver.set_script_timeout(120)
    try:
        page = AuditionPage(driver, origin + "audition_page.html")
        page.wait_for(lambda: driver.execute_script("return document.body.dataset.ready") == "yes")
        for mode in ("normal", "idiot"):
            check_pitch(page, mode, lines[mode])
        check_originals(page)
        check_keys(page)
        check_loops(page)
        check_picture(page, lines["normal"])
        strays = [url for url in page.requests() if not url.startswith((origin, "data:"))]
        check(not strays, f"requests that left 127.0.0.1: {strays}")
        errors = page.console_errors()
        check(not errors, f"errors in the browser's console: {errors}")
    finally:
        browser.end_session(driver, [server], [served, downloads])
    return check.status("every instrument sounds at its pitch, loops as its XI file says, and is drawn with its cut")


if __name__ == "__main__":
    sys.exit(main())
