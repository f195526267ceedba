#!/usr/bin/python3
"""The web edition in a real browser, against the native converter.

For each run of the table below, the same files are converted by the native
converter on an 80 x 25 pseudo terminal and by the page in the browser
engine of KRIVELAN_ENGINE (browser.py: Chromium unless set; where an engine or
its driver lacks a feature, the checks that need it say so in that table or
check the page's way without it). The page's console must show what the terminal shows, cell for cell
and colour for colour, scrolled-off rows included; each XI file the page
saves must hold the native file's bytes, and its ZIP archive exactly those
files. No request may leave 127.0.0.1 and the browser's console must stay
free of errors. Saving all into a folder must write the native files too.
Save as one module must give the native krivelan-bank's module of the same
XI files and its report, or two modules past 128 XI files.
Every way a run or a save can fail must end it with a message and the
controls usable again: a worker whose files cannot be loaded, a picked file
that becomes unreadable during the run, a save into a folder that runs full,
a drop whose files cannot be read, a krivelan-bank that cannot be loaded,
and faults injected into the page's own async paths (Play, Play original,
errors nothing handles, a console operation the page does not know). A
last check converts a 256 MiB file and measures the memory of the page and
its workers, and in Chromium a 1 GiB file is converted, drawn and played. A screenshot of the page after a run goes to
OUT/web-edition.png.

  browser_test.py SITE NATIVE_BUILD OUT [--quick] [--read-shim=SHIM] [--write-shim=SHIM] [--axe=AXE]
    SITE          the built web folder (build-web/site), or the one-file
                  edition (build-web/krivelan.html), which is opened from the
                  disk for the runs that show it works as the site does: the
                  table of runs (with Save all's ZIP archive), the results
                  list and the keyboard, and Save as one module
    NATIVE_BUILD  a native build with krivelan, krivelan-bank, terminal_screen,
                  krivelan_examples and make_bench_wav (build-release)
    --quick       leaves out the 256 MiB and 1 GiB files
    --read-shim   the test suite's libfail_read_shim.so: with it, a run with a
                  file that becomes unreadable is set beside a native run
                  whose reads of that file fail
    --axe         axe-core's axe.min.js: with it, the page after a run with the
                  results list open must have no violation
    --write-shim  the test suite's libfail_write_shim.so: with it, a run in a
                  browser short of room for Blobs is set beside a native run
                  whose writes fail
"""
import filecmp
import functools
import os
import re
import shutil
import subprocess
import sys
import tempfile
import wave
import zipfile

sys.path.insert(0, os.path.dirname(__file__))
import browser  # noqa: E402

site, native_build, out = (os.path.abspath(p) for p in sys.argv[1:4])
native = os.path.join(native_build, "krivelan")


def option(name):
    return next((os.path.abspath(p.split("=", 1)[1]) for p in sys.argv[4:] if p.startswith(f"--{name}=")), None)


read_shim, write_shim, axe = option("read-shim"), option("write-shim"), option("axe")
check = browser.Checks()
# What the browser's console said on the way, checked at the end.
console_errors = []


def make_files(folder):
    """8- and 16-bit files, a prepared loop, a quiet file, a stereo file, a
    file that is no WAV file, a long name and names beyond ASCII."""
    subprocess.run([os.path.join(native_build, "krivelan_examples"), folder], check=True)
    subprocess.run([os.path.join(native_build, "make_bench_wav"), os.path.join(folder, "tone8.wav"), "8", "1", "tone"],
                   check=True)
    shutil.copy(os.path.join(folder, "piano.wav"), os.path.join(folder, "my_long_sample_name.wav"))
    shutil.copy(os.path.join(folder, "organ-loop.wav"), os.path.join(folder, "Grüße-日本.wav"))
    shutil.copy(os.path.join(folder, "quiet.wav"), os.path.join(folder, "café🎹.wav"))
    return sorted(os.path.join(folder, name) for name in os.listdir(folder))


native_run = functools.partial(browser.native_run, native_build, check)
compare_grids = functools.partial(browser.compare_grids, check)


# What a file's console row ends with for each outcome of its record.
ROW_MARKS = {"loop": 'loop "detected"  ;-)', "one to one": "idiot mode", "no zero crossing": "Oops, no ZeroCross detected!",
             "max amp": "% detected!", "invalid rate": "invalid sample rate!", "can't write": "can't write XI file!",
             "can't read": "can't read WAV file!"}
INFO = re.compile(r"──→\s*(\d+)\s*bit │\s*([\d.]+)\s*kHz")


def check_results(what, page, shown_grid, expected_files):
    """The results list: one entry per file row of the console, in order,
    whose record says what the row says; an XI file's header (the native
    one) agrees with the record, and the picture, drawn from the record and
    the XI file, shades exactly the cut."""
    rows = [characters for characters, _ in shown_grid if characters[17:20] == "──→"]
    entries = page.results()
    if not check(len(entries) == len(rows), f"{what}: {len(entries)} results for {len(rows)} file rows"):
        return
    for entry, row in zip(entries, rows):
        wav, outcome, cut = entry["wav"], entry["outcome"], int(entry["cut"])
        name = "".join(c.upper() if "a" <= c <= "z" else c for c in wav)
        mark = {"cut": f"cutted samples: {cut:5d}", "wav refused": f"{entry['message']}!"}.get(outcome,
                                                                                             ROW_MARKS.get(outcome))
        check(row[4:4 + min(len(name), 5)] == name[:5] and mark is not None and mark in row,
              f"{what}: the record of {wav} ({outcome}, {cut} cut) is not its row {row!r}")
        info = INFO.search(row)
        if info and outcome != "wav refused":
            bits, rate = int(entry["bits"]), int(entry["rate"])
            check(int(info.group(1)) == bits and abs(float(info.group(2)) - rate / 1000) < 0.051,
                  f"{what}: {wav} has {bits} bits at {rate} Hz, its row {info.group(0)!r}")
        xi = expected_files.get(entry["xi"])
        check((entry["xi"] == "") == (xi is None), f"{what}: {wav} names XI file {entry['xi']!r}")
        if not xi:
            continue
        bits, frame = int(entry["bits"]), int(entry["bits"]) // 8
        looped = outcome == "loop"
        length = int.from_bytes(xi[298:302], "little") // frame
        expected_length = int(entry["dataSize"]) // frame - cut - (1 if looped else 0)
        check(length == expected_length and bool(xi[312] & 0x10) == (bits == 16) and bool(xi[312] & 3) == looped,
              f"{what}: {entry['xi']} holds {length} frames, type {xi[312]:#x}; its record says {expected_length}")
        check(entry.get("agrees") == "true" and entry.get("trimmedTo") == str(cut) and entry["problem"] is None,
              f"{what}: the picture of {entry['xi']} shades frames 0 to {entry.get('trimmedTo')}, the cut is {cut}"
              f" ({entry['problem']})")


def active(page):
    """What has the keyboard's focus: its class and text."""
    return page.driver.execute_script("return [document.activeElement.className, document.activeElement.textContent]")


def tab_to(page, class_name, limit=200):
    """Tabs on until an element of that class has the focus."""
    keys = browser.ActionChains(page.driver)
    for _ in range(limit):
        keys.send_keys(browser.Keys.TAB).perform()
        if class_name in active(page)[0].split():
            return True
    return check(False, f"no {class_name} reached with Tab")


def note_shown(page):
    return page.driver.execute_script("return document.querySelector('#audition .note').textContent")


def listen_panel(page):
    """The Listen panel's words, whether it says Playing, and whether it
    and its keys are in the window, not hidden behind anything."""
    return page.driver.execute_script("""
        const panel = document.getElementById('audition');
        const place = panel.getBoundingClientRect();
        const keys = [...panel.querySelectorAll('.key')].filter((key) => key.getClientRects().length > 0);
        const own = (key) => {
          const at = key.getBoundingClientRect();
          const hit = document.elementFromPoint((at.left + at.right) / 2, at.bottom - 5);
          return hit === key || key.contains(hit);
        };
        return {chosen: panel.querySelector('.chosen').textContent, playing: !panel.querySelector('.playing').hidden,
                text: panel.innerText, inView: place.top >= 0 && place.bottom <= innerHeight,
                keysInView: keys.length > 0 && keys.every(own)};""")


def run_audition(page, url, files):
    """After a run with a trimmed file, a loop and a refusal: axe-core finds
    no violation with the results list open; the list and the tracker
    keyboard work with the keyboard alone (Tab to an entry's Play, Enter;
    Q and W as notes; an on-screen key), while a key typed into the pattern
    field plays nothing. Ends with the picture in view, for the screenshot."""
    print("== the results list and the keyboard", flush=True)
    # The screenshot's names stay within ASCII, which every machine has a
    # font for.
    page.open(url, [path for path in files if os.path.basename(path).isascii()])
    check(page.convert("*.*", "5") == "done", "audition: the run did not finish")
    page.results()
    if axe:
        page.driver.execute_script(open(axe, encoding="utf-8").read())
        violations = page.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            axe.run(document).then((found) => done(found.violations.map((v) => `${v.id}: ${v.help} (${
                v.nodes.map((node) => node.target.join(" ")).join(", ")})`)), (error) => done([String(error)]));""")
        check(not violations, f"axe-core: {violations}")
    page.driver.execute_script("document.getElementById('save-all').focus()")
    keys = browser.ActionChains(page.driver)
    if tab_to(page, "play"):
        # Selected, not yet playing: the panel says so, and no "Playing".
        selected = listen_panel(page)
        check(selected["chosen"].startswith("Selected: ") and not selected["playing"] and
              "Playing" not in selected["text"], f"the Listen panel before anything plays: {selected}")
        keys.send_keys(browser.Keys.ENTER).perform()
        page.wait_for(lambda: note_shown(page).endswith("C-5"), 20, "Play by Enter")
        check(listen_panel(page)["playing"], "the Listen panel does not say Playing while the instrument plays")
        for key, note in (("w", "D-5"), ("z", "C-4")):
            keys.send_keys(key).perform()
            page.wait_for(lambda: note_shown(page).endswith(note), 20, f"the note of key {key}")
    # The keys stand above the list: Tab from the hint above them, not on
    # from Play around the whole page, which takes Firefox's focus out of it.
    page.driver.execute_script("""const hint = document.getElementById('keys-hint');
        hint.tabIndex = -1; hint.focus();""")
    if tab_to(page, "key"):
        keys.send_keys(browser.Keys.TAB, browser.Keys.TAB, browser.Keys.ENTER).perform()
        page.wait_for(lambda: note_shown(page).endswith("D-4"), 20, "the on-screen key D-4 by Enter")
    page.driver.find_element(browser.By.ID, "pattern").send_keys("q")
    check(note_shown(page).endswith("D-4"), f"a key typed into the pattern played a note: {note_shown(page)!r}")
    page.driver.find_element(browser.By.ID, "pattern").send_keys(browser.Keys.BACKSPACE)
    page.driver.find_element(browser.By.CSS_SELECTOR, "#audition .stop").click()
    page.wait_for(lambda: not listen_panel(page)["playing"], 20, "Playing to go with Stop")
    page.driver.execute_script("""
        document.querySelector('#outputs li[aria-current]').scrollIntoView({block: 'center'});""")


def run_silent_audio(page, files):
    """A browser whose audio output does not start: Play shows the note,
    and then, instead of a note that never ends, says that there is no
    sound, with Stop disabled."""
    print("== a browser without sound", flush=True)
    server = browser.serve(site, browser.SilentAudioHandler)
    page.open(f"http://127.0.0.1:{server.server_port}/index.html", files[:1])
    check(page.convert("*.*", "") == "done", "no sound: the page's run did not finish")
    page.driver.find_element(browser.By.CSS_SELECTOR, "#outputs button.play").click()
    # The note shows once the instrument's start is read from its Blob.
    try:
        page.wait_for(lambda: note_shown(page).endswith("C-5"), 10, "Play's note")
    except TimeoutError:
        pass
    shown = note_shown(page)
    check(shown.endswith("C-5"), f"no sound: Play shows {shown!r}")
    try:
        page.wait_for(lambda: note_shown(page).startswith("No sound"), 10, "the page's word on the sound")
    except TimeoutError:
        pass
    check(note_shown(page) == "No sound: the browser's audio output did not start." and
          page.driver.execute_script("return document.querySelector('#audition .stop').disabled"),
          f"no sound: the note says {note_shown(page)!r}")
    server.shutdown()


def run_faults(page, files):
    """Faults injected into the page's async paths: Play and Play original
    of a file whose reads fail say which file could not be played and why,
    and play again once the reads work; a promise failed or an error thrown
    that nothing on the page handles is shown with its reason; a console
    operation the page does not know ends the run with its name. Each
    leaves Convert usable."""
    print("== faults the page shows", flush=True)
    server = browser.serve(site, browser.FaultsOnPurposeHandler)
    page.open(f"http://127.0.0.1:{server.server_port}/index.html", files[:1])
    check(page.convert("*.*", "") == "done", "faults: the page's run did not finish")
    page.results()
    # One file, one entry.
    wav, xi = page.driver.execute_script("""
        const entry = document.querySelector('#outputs li');
        return [entry.dataset.wav, entry.dataset.xi];""")
    page.driver.execute_script("""window.keptRead = Blob.prototype.arrayBuffer;
        Blob.prototype.arrayBuffer = () => Promise.reject(new Error("the read failed on purpose"));""")
    for button, name in (("play", xi), ("play-original", wav)):
        page.driver.execute_script("document.querySelector('#audition .note').textContent = '';")
        page.driver.find_element(browser.By.CSS_SELECTOR, f"#outputs button.{button}").click()
        try:
            page.wait_for(lambda: note_shown(page) != "", 20, f"the word on {button}")
        except TimeoutError:
            pass
        check(note_shown(page) == f"Could not play {name}: the read failed on purpose.",
              f"faults: {button} with reads failing says {note_shown(page)!r}")
    page.driver.execute_script("Blob.prototype.arrayBuffer = window.keptRead;")
    keys = page.driver.execute_script("return [...document.querySelectorAll('#audition .key')].map((key) => key.disabled)")
    check(keys and not any(keys), "faults: the keys are disabled after a play that failed")
    page.driver.find_element(browser.By.CSS_SELECTOR, "#outputs button.play").click()
    page.wait_for(lambda: note_shown(page).endswith("C-5"), 20, "Play once the reads work")
    page.driver.find_element(browser.By.CSS_SELECTOR, "#audition .stop").click()
    for what, fault, reason in (("a promise failed", "rejecting", "a promise failed on purpose"),
                                ("an error thrown", "throwing", "an error thrown on purpose")):
        page.driver.execute_script(f"window.failOnPurpose.{fault}();")
        try:
            page.wait_for(lambda: reason in page.driver.execute_script(
                "return document.getElementById('escaped').textContent"), 10, what)
        except TimeoutError:
            pass
        escaped = page.driver.execute_script("""const shown = document.getElementById('escaped');
            return shown.hidden ? null : shown.textContent;""")
        check(escaped == f"Something on the page went wrong: {reason}. If the page stops working, load it again.",
              f"faults: {what} unhandled shows {escaped!r}")
    errors = page.console_errors()
    check(all("on purpose" in error for error in errors), f"faults: the browser's console said: {errors}")
    check(page.enabled("convert") and page.convert("*.*", "") == "done", "faults: the next run did not finish")
    server.shutdown()
    server = browser.serve(site, browser.UnknownOperationHandler)
    page.open(f"http://127.0.0.1:{server.server_port}/index.html", files[:1])
    state = run_until_end(page, "*.*", "")
    shown = page.text("progress-text")
    check(state == "failed" and shown == 'The conversion stopped: the console has no operation "blink"' and
          page.enabled("convert"), f"faults: an unknown console operation ends {state}, saying {shown!r}")
    console_errors.extend(page.console_errors())
    server.shutdown()


def downloaded(downloads, name):
    return open(browser.wait_for_download(downloads, name), "rb").read()


# What the page is given and what it is asked, with the converter's own
# arguments for the native run: the default, 0, -1, a bad percentage, the
# help screen, a pattern without matches, and more files than the screen has
# rows.
RUNS = [
    ("default level", "*.*", "", ["*.*"]),
    ("level 0", "*.*", "0", ["*.*", "0"]),
    ("idiot mode", "*.wav", "-1", ["*.wav", "-1"]),
    ("a percentage out of range", "*.*", "101", ["*.*", "101"]),
    ("the help screen", "/?", "", ["/?"]),
    ("no match", "nothing*.wav", "5", ["nothing*.wav", "5"]),
]


def run_table(page, url, files, downloads):
    for what, pattern, percent, arguments in RUNS:
        print(f"== {what}", flush=True)
        expected_grid, expected_files = native_run(files, arguments)
        page.open(url, files)
        check(page.convert(pattern, percent) == "done",
              f"{what}: the page's run did not finish: {page.text('progress-text')!r}")
        shown_grid = page.grid()
        compare_grids(what, shown_grid, expected_grid)
        check_results(what, page, shown_grid, expected_files)
        names = page.output_names()
        check(sorted(names) == sorted(expected_files), f"{what}: XI files {names}, natively {sorted(expected_files)}")
        check(page.enabled("save-module") == bool(names), f"{what}: Save as one module usable with {len(names)} XI files")
        if not names:
            continue
        for name in os.listdir(downloads):
            os.remove(os.path.join(downloads, name))
        page.save_each(downloads)
        for name in names:
            check(downloaded(downloads, name) == expected_files.get(name), f"{what}: {name} differs from the native one")
        page.save_all_as_zip()
        with zipfile.ZipFile(browser.wait_for_download(downloads, "krivelan-xi-files.zip")) as archive:
            held = {info.filename: archive.read(info) for info in archive.infolist()}
        check(held == expected_files, f"{what}: the ZIP holds {sorted(held)}, not exactly the XI files")


def run_folder(page, url, files):
    """A folder chosen whole: its own files are the run's folder, a subfolder's
    files are not searched, and no XI file takes a subfolder's name."""
    print("== a folder", flush=True)
    folder = os.path.join(tempfile.mkdtemp(prefix="krivelan-folder-"), "Samples")
    os.mkdir(folder)
    for name in ("piano.wav", "organ-loop.wav", "quiet.wav"):
        shutil.copy(next(path for path in files if path.endswith(os.sep + name)), folder)
    # A subfolder shows in the picker only through the files it holds.
    for subfolder, name in (("old", "KICK.WAV"), ("ORGAN-LOOP.XI", "notes.txt")):
        os.mkdir(os.path.join(folder, subfolder))
        shutil.copy(files[0], os.path.join(folder, subfolder, name))
    expected_grid, expected_files = native_run(folder, ["*.*"])
    refused = [characters for characters, _ in expected_grid if "can't write XI file!" in characters]
    check(len(refused) == 1 and "ORGAN-LOOP.XI" not in expected_files and
          not any("KICK" in characters for characters, _ in expected_grid),
          "a folder: natively the subfolder's file converted or the subfolder's name was taken")
    page.open(url)
    page.pick_folder(folder)
    check(page.convert("*.*", "") == "done", "a folder: the page's run did not finish")
    compare_grids("a folder", page.grid(), expected_grid)
    names = page.output_names()
    check(sorted(names) == sorted(expected_files), f"a folder: XI files {names}, natively {sorted(expected_files)}")
    shutil.rmtree(os.path.dirname(folder))


def run_short_of_room(page, url, files, write_shim):
    """A browser without room for the larger XI files: those files get
    "can't write XI file!" as on a disk that fails at that size (the native
    run's writes fail from that byte on), and only the others are offered."""
    print("== a browser short of room", flush=True)
    limit = browser.ShortOfRoomHandler.KEPT_BYTES
    expected_grid, expected_files = native_run(files, ["*.*"], {"LD_PRELOAD": write_shim,
                                                                "SHIM_WRITE_FAIL_AT": str(limit)})
    refused = sum("can't write XI file!" in characters for characters, _ in expected_grid)
    check(refused >= 2 and expected_files and all(len(data) <= limit for data in expected_files.values()),
          f"short of room: natively {refused} files not written and {sorted(expected_files)} written")
    page.open(url, files)
    check(page.convert("*.*", "") == "done", "short of room: the page's run did not finish")
    compare_grids("short of room", page.grid(), expected_grid)
    names = page.output_names()
    check(sorted(names) == sorted(expected_files), f"short of room: XI files {names}, natively {sorted(expected_files)}")


def run_unreadable(page, url, files, read_shim):
    """A picked file that becomes unreadable during the run (the browser's
    stream of it fails from byte 100 on) gets no XI file, and the run goes
    on, as natively for a file whose reads fail from that byte on: it gets
    "can't read WAV file!", from the trim or, in idiot mode, from the copy."""
    folder = tempfile.mkdtemp(prefix="krivelan-unreadable-")
    chosen = [os.path.join(folder, "FAILREAD.WAV")]
    shutil.copy(next(path for path in files if path.endswith(os.sep + "piano.wav")), chosen[0])
    chosen += [path for path in files if path.endswith((os.sep + "organ-loop.wav", os.sep + "quiet.wav"))]
    for percent, shown in (("", "can't read WAV file!"), ("-1", "can't read WAV file!")):
        what = f"unreadable, percentage {percent or 'left out'}"
        print(f"== a file that becomes unreadable, percentage {percent or 'left out'}", flush=True)
        expected_grid, expected_files = native_run(chosen, ["*.*", percent] if percent else ["*.*"],
                                                   {"LD_PRELOAD": read_shim})
        check(any(shown in characters for characters, _ in expected_grid) and "FAILREAD.XI" not in expected_files
              and expected_files, f"{what}: natively {sorted(expected_files)} written")
        page.open(url, chosen)
        check(page.convert("*.*", percent) == "done", f"{what}: the page's run did not finish")
        compare_grids(what, page.grid(), expected_grid)
        names = page.output_names()
        check(sorted(names) == sorted(expected_files), f"{what}: XI files {names}, natively {sorted(expected_files)}")
    shutil.rmtree(folder)


def run_until_end(page, pattern, percent, seconds=60):
    """The state a run ends in, or "running" when it has not ended in seconds."""
    try:
        return page.convert(pattern, percent, seconds)
    except TimeoutError:
        return "running"


def says_missing(error, path):
    """Whether a console error names path as not found: Chromium says 404,
    Firefox that the answer (the server's page of the 404) is no script."""
    return path in error and ("404" in error or "disallowed MIME type" in error)


# Workers that fail: the page's worker or the reader without one of their
# files, or a reader that fails as it answers; what the page then says, and
# what the browser's console may say: that the file was not found, or (in
# Firefox, though the page takes the error) the reader's error.
FAILING_WORKERS = [
    (path, browser.without(path), f"The conversion stopped: {message}", functools.partial(says_missing, path=path))
    for path, message in (
        ("worker/worker.js", "the converter's worker did not start"),
        ("worker/krivelan.js", "the converter's worker did not start"),
        ("worker/reader.js", "the file reader stopped (reader.js did not load)"),
        ("worker/krivelan.wasm", "the converter could not be loaded (krivelan.wasm: 404"))
] + [("a reader that cannot answer", browser.AnswerlessReaderHandler,
      "The conversion stopped: the file reader stopped: TypeError: the reader cannot answer",
      lambda error: error.endswith("TypeError: the reader cannot answer") and browser.ENGINE_NAME == "firefox")]


def run_failing_workers(page, files):
    """A page whose worker fails: every run ends with a message that says
    what failed, and Convert is usable again; the browser's console names
    only the file that could not be loaded."""
    console_errors.extend(page.console_errors())
    for what, handler, message, logged in FAILING_WORKERS:
        print(f"== a page whose worker fails: {what}", flush=True)
        server = browser.serve(site, handler)
        page.open(f"http://127.0.0.1:{server.server_port}/index.html", files[:1])
        for attempt in ("a run", "the next run"):
            state = run_until_end(page, "*.*", "")
            shown = page.text("progress-text")
            # The browser's own words for an error: all but WebKit begin with "Uncaught ".
            check(state == "failed" and shown.replace("Uncaught ", "", 1).startswith(message) and
                  page.enabled("convert"),
                  f"{what}, {attempt}: ends {state}, with Convert "
                  f"{'enabled' if page.enabled('convert') else 'disabled'}, saying {shown!r}")
        errors = page.console_errors()
        check(all(logged(error) for error in errors),
              f"{what}: the browser's console said: {errors}")
        server.shutdown()


def run_saving_into_folder(page, url, files, downloads):
    """Save all into a folder: the native XI files. A save into a folder
    that runs full says so, leaves Save all usable, keeps the files saved
    before, takes away the one it had begun and leaves an earlier file of
    that name as it was. A browser without a folder picker saves the ZIP
    archive of the native files instead."""
    print("== saving into a folder", flush=True)
    _, expected_files = native_run(files, ["*.*"])
    page.open(url, files)
    check(page.convert("*.*", "") == "done", "saving into a folder: the page's run did not finish")
    if not page.has_folder_picker():
        check(browser.zipped_outputs(page, downloads) == expected_files,
              "saving without a folder picker: the ZIP archive does not hold the native files")
        return
    status = page.save_all_into_folder("all")
    check(status == f"Saved {len(expected_files)} XI files into the folder.", f"saving into a folder: {status!r}")
    check(page.private_folder("all") == expected_files, "saving into a folder: not the native files")
    room = 50000
    names = page.output_names()  # in the order they are saved
    failing = next((name for name in names if len(expected_files[name]) > room), None)
    if not check(failing and names.index(failing) > 0, f"saving into a folder: no file to fail after another: {names}"):
        return
    saved = {name: expected_files[name] for name in names[:names.index(failing)]}
    for what, before in (("a new file", {}), ("an earlier file", {failing: b"old"})):
        folder = f"full, {what}"
        page.private_folder(folder, before)
        status = page.save_all_into_folder(folder, room)
        check(status == "Not saved: no room left in the folder" and page.enabled("save-all"),
              f"a folder that runs full, {what}: {status!r}")
        held = page.private_folder(folder)
        check(held == {**saved, **before},
              f"a folder that runs full, {what}: it holds {sorted(held)}, not {sorted({**saved, **before})} "
              f"with {failing} as it was")


MODULE = "KRIVELAN.XM"


def tiny_wav_files(folder, count):
    """count 8-bit files of eight samples each, which convert to tiny XI files."""
    paths = []
    for number in range(count):
        paths.append(os.path.join(folder, f"T{number:03}.WAV"))
        with wave.open(paths[-1], "wb") as tiny:
            tiny.setnchannels(1)
            tiny.setsampwidth(1)
            tiny.setframerate(8000)
            tiny.writeframes(bytes([128, 128, 192, 255, 192, 128, 64, 0]))
    return paths


def run_one_module(page, url, files, downloads, folders=True):
    """Save as one module: the module of the run's XI files, byte for byte
    the native krivelan-bank's of the same files, with its report beside
    the button, as a download and, with folders, into a folder; past 128 XI
    files two modules, in one ZIP archive."""
    print("== save as one module", flush=True)
    _, xi_files = native_run(files, ["*.*"])
    expected, report = browser.native_bank(native_build, xi_files, MODULE)
    check(list(expected) == [MODULE], f"one module: natively {sorted(expected)}")
    page.open(url, files)
    picker = folders and page.has_folder_picker()  # before a save stands one in or takes it away
    check(page.convert("*.*", "") == "done", "one module: the page's run did not finish")
    for name in os.listdir(downloads):
        os.remove(os.path.join(downloads, name))
    status = browser.save_as_one_module(page)
    if check(status == f"Saved {MODULE}.", f"one module, downloaded: {status!r}"):
        check(downloaded(downloads, MODULE) == expected[MODULE], f"one module: {MODULE} differs from the native one")
    shown = page.driver.execute_script("return document.getElementById('module-report').textContent").split("\n")
    check(shown == report, f"one module: the page's report {shown}, natively {report}")
    if picker:
        status = browser.save_as_one_module(page, "module")
        check(status == f"Saved {MODULE} into the folder.", f"one module into a folder: {status!r}")
        check(page.private_folder("module") == expected, "one module into a folder: not the native module")
    check(page.enabled("save-module") and page.enabled("convert"), "one module: the controls are left disabled")

    print("== save as one module, 129 XI files", flush=True)
    folder = tempfile.mkdtemp(prefix="krivelan-modules-")
    many = tiny_wav_files(folder, 129)
    _, xi_files = native_run(many, ["*.*"])
    expected, _ = browser.native_bank(native_build, xi_files, MODULE)
    page.open(url, many)
    check(page.convert("*.*", "") == "done", "129 XI files: the page's run did not finish")
    status = browser.save_as_one_module(page)
    if check(status == "Saved KRIVELAN-1.XM, KRIVELAN-2.XM as krivelan-xm-modules.zip.", f"129 XI files: {status!r}"):
        with zipfile.ZipFile(browser.wait_for_download(downloads, "krivelan-xm-modules.zip")) as archive:
            held = {info.filename: archive.read(info) for info in archive.infolist()}
        check(held == expected and len(held) == 2,
              f"129 XI files: the ZIP holds {sorted(held)}, natively {sorted(expected)}")
    shutil.rmtree(folder)


def run_failing_bank(page, files):
    """A page whose krivelan-bank cannot be loaded converts as before; Save as
    one module says why it saved nothing and leaves the controls usable,
    and the next run converts again."""
    print("== a page whose krivelan-bank cannot be loaded", flush=True)
    console_errors.extend(page.console_errors())
    server = browser.serve(site, browser.without("worker/krivelan-bank.wasm"))
    page.open(f"http://127.0.0.1:{server.server_port}/index.html", files)
    check(page.convert("*.*", "") == "done", "no krivelan-bank: the page's run did not finish")
    status = browser.save_as_one_module(page)
    check(status.startswith("No module saved: krivelan-bank could not be loaded (krivelan-bank.wasm: 404")
          and page.enabled("save-module") and page.enabled("convert"), f"no krivelan-bank: {status!r}")
    check(page.convert("*.*", "") == "done", "no krivelan-bank: the next run did not finish")
    errors = page.console_errors()
    check(all(says_missing(error, "krivelan-bank.wasm") for error in errors),
          f"no krivelan-bank: the browser's console said: {errors}")
    server.shutdown()


def run_reloaded_choice(page, url, files):
    """After a reload, whatever files the browser keeps in the file input
    (Firefox keeps them) are the page's choice: it says so, and a second
    pick of the same files, for which the browser fires no change, converts
    them as natively."""
    print("== files chosen before a reload", flush=True)
    expected_grid, _ = native_run(files, ["*.*"])
    page.open(url, files)
    page.driver.refresh()
    page.wait_for(lambda: page.driver.execute_script("return document.readyState") == "complete")
    kept = page.driver.execute_script("return document.getElementById('pick-files').files.length")
    shown = "No files chosen yet." if kept == 0 else f"{kept} files chosen:"
    check(page.text("picked") == shown, f"after a reload: the input holds {kept} files, the page says "
                                        f"{page.text('picked')!r}")
    page.pick(files)
    check(page.convert("*.*", "") == "done", "after a reload: the page's run did not finish")
    compare_grids("the same files picked after a reload", page.grid(), expected_grid)


def run_unreadable_drop(page, url):
    """A drop whose files cannot be read says so and leaves nothing picked;
    Convert then runs on no files, as natively in an empty folder."""
    print("== a drop that cannot be read", flush=True)
    page.open(url)
    page.drop_unreadable()
    try:
        page.wait_for(lambda: "could not be read" in page.text("picked"), 10, "the drop's message")
    except TimeoutError:
        check(False, f"an unreadable drop: the page says {page.text('picked')!r}")
    expected_grid, _ = native_run([], ["*.*"])
    check(page.convert("*.*", "") == "done", "an unreadable drop: the next run did not finish")
    compare_grids("an unreadable drop", page.grid(), expected_grid)


def run_many(page, url, files):
    """Forty files: the rows that scroll off the screen stay above it."""
    folder = tempfile.mkdtemp(prefix="krivelan-many-")
    tone = next(path for path in files if path.endswith("piano.wav"))
    many = []
    for number in range(40):
        many.append(os.path.join(folder, f"S{number:03}.WAV"))
        shutil.copy(tone, many[-1])
    print("== forty files", flush=True)
    page.open(url, many)
    expected_grid, _ = native_run(many, ["*.*"])
    check(page.convert("*.*", "") == "done", "forty files: the page's run did not finish")
    compare_grids("forty files", page.grid(), expected_grid)
    shutil.rmtree(folder)


def small_files(folder, count, sizes):
    """count small files in folder, their kinds and sizes in turn: 16-bit
    tones, 8-bit tones and files too quiet to convert."""
    kinds = [{}, {"bits": 8}, {"level": 0.01}]
    paths = []
    for number in range(count):
        paths.append(os.path.join(folder, f"F{number:04}.WAV"))
        browser.write_mono_wav(paths[-1], sizes[number % len(sizes)] + number % 7 * 2, **kinds[number % len(kinds)])
    return paths


# What the results list shows: its range, its entries' WAV names, the class of
# what has the focus, and which entry is selected.
PAGE_SHOWN = """
    const pages = document.querySelector('#results .pages');
    return {range: pages?.querySelector('.range').textContent ?? 'no page buttons',
            wavs: [...document.querySelectorAll('#outputs li')].map((item) => item.dataset.wav),
            focus: document.activeElement.className,
            selected: document.querySelector('#outputs li[aria-current]')?.dataset.wav ?? null};"""


def check_pages(what, page, names):
    """A run longer than a page: "Files 1–100 of N" and its page buttons
    before a list of one page; Enter on Next page, the keyboard alone, shows
    each page in turn, so that every file's entry (names, in report order)
    is reached once, and Previous page the way back. An entry of the last
    page gets its picture; the entry selected on the first page goes on
    playing on the tracker keyboard on the others and is marked again when
    its page comes back. axe-core finds no violation with the page buttons."""
    print(f"== {what}: the pages of the results list", flush=True)
    first = page.driver.execute_script(PAGE_SHOWN)
    check(first["range"] == f"Files 1–100 of {len(names):,}" and first["wavs"] == names[:100],
          f"{what}: the first page shows {first['range']!r} and {len(first['wavs'])} entries")
    if axe:
        violations = browser.axe_violations(page, axe)
        check(not violations, f"{what}: axe-core: {violations}")
    page.driver.find_element(browser.By.CSS_SELECTOR, "#outputs li .names").click()
    page.driver.execute_script("document.getElementById('save-all').focus()")
    if not tab_to(page, "next"):
        return
    keys = browser.ActionChains(page.driver)
    reached = []
    for number in range(0, len(names), 100):
        shown = page.driver.execute_script(PAGE_SHOWN)
        expected = f"Files {number + 1:,}–{min(number + 100, len(names)):,} of {len(names):,}"
        check(shown["range"] == expected and len(shown["wavs"]) <= 100 and
              shown["focus"] == ("previous" if number + 100 >= len(names) else "next") and
              shown["selected"] == (names[0] if number == 0 else None),
              f"{what}: a page shows {shown['range']!r} (not {expected!r}), {len(shown['wavs'])} entries, "
              f"the focus on {shown['focus']!r}, {shown['selected']!r} selected")
        reached += shown["wavs"]
        if number == 100:
            keys.send_keys("q").perform()
            page.wait_for(lambda: note_shown(page) == f"{names[0][:-4]}.XI: C-5", 20,
                          "the note of the entry selected on the first page")
        if number + 100 < len(names):
            keys.send_keys(browser.Keys.ENTER).perform()
    check(reached == names, f"{what}: the pages reach {len(reached)} entries, {len(set(reached))} of them "
                            f"different, not the {len(names)} files in order")
    page.driver.execute_script("[...document.querySelectorAll('#outputs li')].at(-1).scrollIntoView()")
    page.wait_for(lambda: page.driver.execute_script(
        "return [...document.querySelectorAll('#outputs li')].at(-1).dataset.agrees === 'true'"), 60,
        "the picture of the last entry")
    for _ in range(0, len(names) - 100, 100):
        keys.send_keys(browser.Keys.ENTER).perform()
    shown = page.driver.execute_script(PAGE_SHOWN)
    check(shown["wavs"] == names[:100] and shown["selected"] == names[0] and shown["focus"] == "next",
          f"{what}: back on the first page: {shown['range']!r}, {shown['selected']!r} selected, "
          f"the focus on {shown['focus']!r}")


def check_listen_in_view(what, page, names):
    """Selecting the 150th entry (a file too quiet to convert), on the second
    page, keeps the Listen panel and its keys in the window, saying that it
    has no XI file to play; axe-core finds no violation."""
    print(f"== {what}: the Listen panel with the 150th entry selected", flush=True)
    page.driver.find_element(browser.By.CSS_SELECTOR, "#results .pages .next").click()
    page.driver.find_elements(browser.By.CSS_SELECTOR, "#outputs li .names")[49].click()
    panel = listen_panel(page)
    selected = page.driver.execute_script(PAGE_SHOWN)["selected"]
    check(selected == names[149] and panel["inView"] and panel["keysInView"] and
          panel["chosen"].startswith(f"Selected: {names[149]}, which has no XI file"),
          f"{what}: with {selected} selected, the Listen panel {panel}")
    if axe:
        violations = browser.axe_violations(page, axe)
        check(not violations, f"{what}: axe-core, the 150th entry selected: {violations}")


def run_thousand_small(page, url, downloads):
    """A thousand files of a few KB, each read whole at once: every row and
    every XI file (through the ZIP archive of all) as natively."""
    print("== a thousand small files", flush=True)
    folder = tempfile.mkdtemp(prefix="krivelan-small-")
    files = small_files(folder, 1000, [4096, 3000, 6000, 1200])
    expected_grid, expected_files = native_run(files, ["*.*"])
    page.open(url, files)
    check(page.convert("*.*", "") == "done", "a thousand small files: the page's run did not finish")
    compare_grids("a thousand small files", page.grid(), expected_grid)
    check_pages("a thousand small files", page, [os.path.basename(path) for path in files])
    check_listen_in_view("a thousand small files", page, [os.path.basename(path) for path in files])
    names = page.output_names()
    check(sorted(names) == sorted(expected_files) and len(names) > 600,
          f"a thousand small files: {len(names)} XI files, natively {len(expected_files)}")
    check(browser.zipped_outputs(page, downloads) == expected_files,
          "a thousand small files: the XI files differ from the native ones")
    shutil.rmtree(folder)


def run_short_of_room_small(page, url, write_shim, downloads):
    """Many small files in a browser short of room for Blobs: those whose XI
    file is larger than the room get "can't write XI file!", as natively;
    the others (the worker holds an XI file of up to 64 KiB itself) are
    saved whole, though the Blobs they are gathered into could not be kept."""
    print("== many small files in a browser short of room", flush=True)
    limit = browser.ShortOfRoomHandler.KEPT_BYTES
    folder = tempfile.mkdtemp(prefix="krivelan-small-room-")
    files = small_files(folder, 120, [limit * 3 // 5, limit * 8 // 5])
    expected_grid, expected_files = native_run(files, ["*.*"], {"LD_PRELOAD": write_shim,
                                                                "SHIM_WRITE_FAIL_AT": str(limit)})
    refused = sum("can't write XI file!" in characters for characters, _ in expected_grid)
    check(refused >= 20 and len(expected_files) >= 20,
          f"many small, short of room: natively {refused} refused and {len(expected_files)} written")
    page.open(url, files)
    check(page.convert("*.*", "") == "done", "many small, short of room: the page's run did not finish")
    compare_grids("many small, short of room", page.grid(), expected_grid)
    names = page.output_names()
    check(sorted(names) == sorted(expected_files),
          f"many small, short of room: XI files {len(names)}, natively {len(expected_files)}")
    check(browser.zipped_outputs(page, downloads) == expected_files,
          "many small, short of room: the XI files differ from the native ones")
    shutil.rmtree(folder)


def saved_as_natively(page, downloads, folder, stem):
    """Checks that the page's STEM.XI, saved, holds the native converter's
    bytes for STEM.WAV of folder; gives the saved file's path."""
    subprocess.run([native, f"{stem}.WAV"], cwd=folder, stdout=subprocess.DEVNULL, check=True)
    for name in os.listdir(downloads):
        os.remove(os.path.join(downloads, name))
    page.save_each(downloads)
    saved = browser.wait_for_download(downloads, f"{stem}.XI")
    check(filecmp.cmp(saved, os.path.join(folder, f"{stem}.XI"), shallow=False), f"{stem}.XI differs from the native one")
    return saved


def large_file(page, downloads, isolated_origin):
    """256 MiB: converted, equal to the native result, with the live memory of
    the page and its workers at its peak no more than 48 MiB above that for a
    1 MiB file: room for the pieces of 8 MiB on their way from the reader and
    to the output, while a file read whole into memory would add 256 MiB.
    The page is served cross-origin isolated here, which the browser asks
    before it measures. The renderer's resident memory is shown beside it: it
    holds the garbage of the file's pieces until the collector runs, so it
    says little about what the page keeps. Only Chromium measures memory;
    the other engines convert and save the file."""
    print("== a 256 MiB file", flush=True)
    folder = tempfile.mkdtemp(prefix="krivelan-large-")
    small, large = os.path.join(folder, "SMALL.WAV"), os.path.join(folder, "LARGE.WAV")
    generator = os.path.join(native_build, "make_bench_wav")
    subprocess.run([generator, small, "16", "1", "tone"], check=True)
    subprocess.run([generator, large, "16", "256", "tone"], check=True)
    page.open(isolated_origin + "index.html", [small, large])
    check(page.driver.execute_script("return crossOriginIsolated"), "the page served isolated is not isolated")
    live, resident = {}, {}
    measured = browser.ENGINE.devtools
    for name in ("SMALL.WAV", "LARGE.WAV"):
        state, _, resident[name], live[name] = browser.convert_watching_memory(page, name)
        check(state == "done" and (live[name] or not measured),
              f"{name}: the page's run did not finish, or its memory was not measured")
    saved_as_natively(page, downloads, folder, "LARGE")
    shutil.rmtree(folder)
    if not measured:
        return
    print(f"peak live memory of the page and its workers: 1 MiB file {live['SMALL.WAV']} KiB, "
          f"256 MiB file {live['LARGE.WAV']} KiB", flush=True)
    print(f"peak resident memory of the renderer: 1 MiB file {resident['SMALL.WAV']} KiB, "
          f"256 MiB file {resident['LARGE.WAV']} KiB", flush=True)
    grown = (live["LARGE.WAV"] or 0) - (live["SMALL.WAV"] or 0)
    check(grown <= 48 * 1024, f"the page's live memory grew by {grown} KiB for a file 255 MiB larger")


def main_single():
    """The one-file edition, opened from the disk: the same conversions, saves
    and module as the site's, the list and the keyboard, and no request but
    the page's own file."""
    os.makedirs(out, exist_ok=True)
    downloads = tempfile.mkdtemp(prefix="krivelan-downloads-")
    fixtures = tempfile.mkdtemp(prefix="krivelan-files-")
    files = make_files(fixtures)
    driver = browser.start_browser(downloads)
    try:
        url = browser.single_file_url(site)
        page = browser.Page(driver, url)
        run_table(page, url, files, downloads)
        run_audition(page, url, files)
        # The private file system that stands in for a chosen folder is not
        # there for a page opened from the disk: its saves are the ZIP's.
        run_one_module(page, url, files, downloads, folders=False)
        strays = [address for address in page.requests() if address != url and not address.startswith(("blob:", "data:"))]
        check(not strays, f"requests beside the page's own file: {strays}")
        errors = page.console_errors()
        check(not errors, f"errors in the browser's console: {errors}")
    finally:
        browser.end_session(driver, [], [downloads, fixtures])
    return check.status("the one-file edition equals the native converter in every check")


def huge_file(page, downloads, url):
    """1 GiB, in Chromium: converted to the native XI file, its picture
    drawn in agreement with the XI file, and Play and Play original sounding
    its start, which its entry says. The file is made on the disk here and
    removed afterwards."""
    print("== a 1 GiB file", flush=True)
    folder = tempfile.mkdtemp(prefix="krivelan-huge-")
    try:
        huge = os.path.join(folder, "HUGE.WAV")
        subprocess.run([os.path.join(native_build, "make_bench_wav"), huge, "16", "1024", "tone"], check=True)
        page.open(url, [huge])
        check(page.convert("HUGE.WAV", "") == "done", "1 GiB: the page's run did not finish")
        entry = page.results()[0]
        check(entry.get("agrees") == "true" and not entry["problem"], f"1 GiB: the picture disagrees: {entry}")
        check(page.driver.execute_script("return document.querySelector('#outputs canvas').width > 0"),
              "1 GiB: the picture was not drawn")
        check("its first" in page.driver.execute_script(
            "return document.querySelector('#outputs .played-start')?.textContent ?? ''"),
            "1 GiB: the entry does not say that Play sounds its start only")
        for button, shown in (("play", "HUGE.XI: C-5"), ("play-original", "the WAV file as recorded")):
            page.driver.find_element(browser.By.CSS_SELECTOR, f"#outputs button.{button}").click()
            page.wait_for(lambda: note_shown(page) == shown, 60, f"1 GiB: {button}")
            page.driver.find_element(browser.By.CSS_SELECTOR, "#audition .stop").click()
        os.remove(saved_as_natively(page, downloads, folder, "HUGE"))
    finally:
        shutil.rmtree(folder)


def main():
    if site.endswith(".html"):
        return main_single()
    os.makedirs(out, exist_ok=True)
    downloads = tempfile.mkdtemp(prefix="krivelan-downloads-")
    fixtures = tempfile.mkdtemp(prefix="krivelan-files-")
    files = make_files(fixtures)
    servers = [browser.serve(site, handler) for handler in
               (browser.QuietHandler, browser.IsolatingHandler, browser.ShortOfRoomHandler, browser.FailingReadHandler)]
    origin, isolated_origin, short_origin, failing_read_origin = (f"http://127.0.0.1:{server.server_port}/"
                                                                  for server in servers)
    driver = browser.start_browser(downloads, [browser.MEASURE_MEMORY_AT_ONCE])
    try:
        url = origin + "index.html"
        page = browser.Page(driver, url)
        run_table(page, url, files, downloads)
        run_audition(page, url, files)
        # The whole page: the report, the list with a picture, the keyboard.
        driver.set_window_size(1100, page.driver.execute_script("return document.body.scrollHeight") + 140)
        driver.save_screenshot(os.path.join(out, "web-edition.png"))
        driver.set_window_size(1100, 1300)
        run_many(page, url, files)
        run_thousand_small(page, url, downloads)
        if browser.ENGINE.picks_folders:
            run_folder(page, url, files)
        run_saving_into_folder(page, url, files, downloads)
        run_one_module(page, url, files, downloads)
        run_unreadable_drop(page, url)
        run_reloaded_choice(page, url, files)
        run_silent_audio(page, files)
        run_faults(page, files)
        if write_shim:
            run_short_of_room(page, short_origin + "index.html", files, write_shim)
            run_short_of_room_small(page, short_origin + "index.html", write_shim, downloads)
        if read_shim:
            run_unreadable(page, failing_read_origin + "index.html", files, read_shim)
        run_failing_bank(page, files)
        run_failing_workers(page, files)
        if "--quick" not in sys.argv:
            large_file(page, downloads, isolated_origin)
            if browser.ENGINE_NAME == "chromium":
                huge_file(page, downloads, url)
        strays = [url for url in page.requests() if not url.startswith(("http://127.0.0.1:", "blob:", "data:"))]
        check(not strays, f"requests that left 127.0.0.1: {strays}")
        console_errors.extend(page.console_errors())
        check(not console_errors, f"errors in the browser's console: {console_errors}")
    finally:
        browser.end_session(driver, servers, [downloads, fixtures])
    return check.status("the web edition equals the native converter in every check")


if __name__ == "__main__":
    sys.exit(main())
