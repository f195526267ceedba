#!/usr/bin/python3
"""The web edition in a real browser, against the native converter.

For each run of the table below, the same files are converted by the native
converter on an 80 x 25 pseudo terminal and by the page in headless
Chromium. The page's console must show what the terminal shows, cell for cell
and colour for colour, scrolled-off rows included; each XI file the page
saves must hold the native file's bytes, and its ZIP archive exactly those
files. No request may leave 127.0.0.1 and the browser's console must stay
free of errors. A last check converts a 256 MiB file and watches the page's
memory. A screenshot of the page after a run goes to OUT/web-edition.png.

  browser_test.py SITE NATIVE_BUILD OUT
    SITE          the built web folder (build-web/site)
    NATIVE_BUILD  a native build with krivelan, krivelan_examples and
                  make_bench_wav (build-release)
"""
import filecmp
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.dirname(__file__))
import browser  # noqa: E402
import terminal  # noqa: E402

site, native_build, out = (os.path.abspath(p) for p in sys.argv[1:4])
native = os.path.join(native_build, "krivelan")
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAIL: {what}", flush=True)
    return condition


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


def native_run(files, arguments):
    """The terminal's screen and the XI files of a native run on copies of files."""
    folder = tempfile.mkdtemp(prefix="krivelan-native-")
    for path in files:
        shutil.copy(path, folder)
    before = set(os.listdir(folder))
    status, output = terminal.run_on_terminal(native, folder, arguments)
    screen = terminal.Terminal(80, 25)
    screen.play(output)
    check(status == 0 and not screen.faults, f"native run {arguments}: status {status}, faults {screen.faults}")
    made = {name: open(os.path.join(folder, name), "rb").read() for name in os.listdir(folder) if name not in before}
    shutil.rmtree(folder)
    return screen.cells(), made


def compare_grids(what, shown, expected):
    if check(len(shown) == len(expected), f"{what}: {len(shown)} rows on the page, {len(expected)} on a terminal"):
        for number, (page_row, terminal_row) in enumerate(zip(shown, expected), 1):
            if not check(page_row == terminal_row, f"{what}: row {number} differs\n  page:     {page_row}\n"
                                                   f"  terminal: {terminal_row}"):
                return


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


def run_table(page, files, downloads):
    for what, pattern, percent, arguments in RUNS:
        print(f"== {what}", flush=True)
        expected_grid, expected_files = native_run(files, arguments)
        check(page.convert(pattern, percent) == "done", f"{what}: the page's run did not finish")
        compare_grids(what, page.grid(), expected_grid)
        names = page.output_names()
        check(sorted(names) == sorted(expected_files), f"{what}: XI files {names}, natively {sorted(expected_files)}")
        if not names:
            continue
        for name in os.listdir(downloads):
            os.remove(os.path.join(downloads, name))
        page.save_each()
        for name in names:
            check(downloaded(downloads, name) == expected_files.get(name), f"{what}: {name} differs from the native one")
        page.save_all_as_zip()
        with zipfile.ZipFile(browser.wait_for_download(downloads, "krivelan-xi-files.zip")) as archive:
            held = {info.filename: archive.read(info) for info in archive.infolist()}
        check(held == expected_files, f"{what}: the ZIP holds {sorted(held)}, not exactly the XI files")


def run_many(page, files):
    """Forty files: the rows that scroll off the screen stay above it."""
    folder = tempfile.mkdtemp(prefix="krivelan-many-")
    tone = next(path for path in files if path.endswith("piano.wav"))
    many = []
    for number in range(40):
        many.append(os.path.join(folder, f"S{number:03}.WAV"))
        shutil.copy(tone, many[-1])
    print("== forty files", flush=True)
    page.driver.refresh()
    page.wait_for(lambda: page.driver.execute_script("return document.readyState") == "complete")
    page.pick(many)
    expected_grid, _ = native_run(many, ["*.*"])
    check(page.convert("*.*", "") == "done", "forty files: the page's run did not finish")
    compare_grids("forty files", page.grid(), expected_grid)
    shutil.rmtree(folder)


def renderer_memory_kib():
    """The resident memory of Chromium's renderer processes, where the page
    and its worker run."""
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


def peak_memory_of_run(page, name, seconds=900):
    peak = 0
    page.driver.execute_script("document.getElementById('pattern').value = arguments[0];"
                               "document.getElementById('percent').value = '';"
                               "document.getElementById('convert').click();", name)
    deadline = time.time() + seconds
    while page.state() not in ("done", "failed") and time.time() < deadline:
        peak = max(peak, renderer_memory_kib())
        time.sleep(0.05)
    return page.state(), peak


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def large_file(page, downloads):
    """256 MiB: converted, equal to the native result, with the page's memory
    at its peak no more than half the file's size above that for 1 MiB. (The
    browser hands a file's bytes over in pieces that its collector frees some
    time later, so the peak stands somewhat above the level; a file read whole
    into memory would add all of its 256 MiB.)"""
    print("== a 256 MiB file", flush=True)
    folder = tempfile.mkdtemp(prefix="krivelan-large-")
    small, large = os.path.join(folder, "SMALL.WAV"), os.path.join(folder, "LARGE.WAV")
    generator = os.path.join(native_build, "make_bench_wav")
    subprocess.run([generator, small, "16", "1", "tone"], check=True)
    subprocess.run([generator, large, "16", "256", "tone"], check=True)
    page.driver.refresh()
    page.wait_for(lambda: page.driver.execute_script("return document.readyState") == "complete")
    page.pick([small, large])
    peaks = {}
    for name in ("SMALL.WAV", "LARGE.WAV"):
        state, peaks[name] = peak_memory_of_run(page, name)
        check(state == "done", f"{name}: the page's run did not finish")
    subprocess.run([native, "LARGE.WAV"], cwd=folder, stdout=subprocess.DEVNULL, check=True)
    for name in os.listdir(downloads):
        os.remove(os.path.join(downloads, name))
    page.save_each()
    saved = browser.wait_for_download(downloads, "LARGE.XI")
    check(filecmp.cmp(saved, os.path.join(folder, "LARGE.XI"), shallow=False), "LARGE.XI differs from the native one")
    grown = peaks["LARGE.WAV"] - peaks["SMALL.WAV"]
    print(f"renderer memory at its peak: 1 MiB file {peaks['SMALL.WAV']} KiB, 256 MiB file {peaks['LARGE.WAV']} KiB",
          flush=True)
    check(grown < 128 * 1024, f"the page's memory grew by {grown} KiB for a file 255 MiB larger")
    shutil.rmtree(folder)


def main():
    os.makedirs(out, exist_ok=True)
    downloads = tempfile.mkdtemp(prefix="krivelan-downloads-")
    fixtures = tempfile.mkdtemp(prefix="krivelan-files-")
    files = make_files(fixtures)
    server = browser.serve(site)
    origin = f"http://127.0.0.1:{server.server_port}/"
    driver = browser.start_browser(downloads)
    try:
        page = browser.Page(driver, origin + "index.html")
        page.pick(files)
        run_table(page, files, downloads)
        page.convert("*.*", "5")
        driver.save_screenshot(os.path.join(out, "web-edition.png"))
        run_many(page, files)
        if "--quick" not in sys.argv:
            large_file(page, downloads)
        strays = [url for url in page.requests() if not url.startswith((origin, "blob:", "data:"))]
        check(not strays, f"requests that left 127.0.0.1: {strays}")
        errors = page.console_errors()
        check(not errors, f"errors in the browser's console: {errors}")
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(downloads, ignore_errors=True)
        shutil.rmtree(fixtures, ignore_errors=True)
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    print("the web edition equals the native converter in every check")
    return 0


if __name__ == "__main__":
    sys.exit(main())
