#!/usr/bin/python3
"""The web edition's benchmark, in headless Chromium: the time to convert a
16-bit WAV file of MiB mebibytes in the page, beside the same browser's time
just to read that file once in a worker (the browser's own floor for it) and
the native converter's time on it; then the peak memory of the page and its
workers for a 1 MiB and a MiB-sized input: live, as the browser measures it,
and the renderer's resident memory, which holds garbage until the collector
runs. Times are medians of RUNS. Last, 200 files of 1 MiB with the results
list and without it (the page's ?list=off): the run's time and the page's
live memory after it.

  web_bench.py SITE NATIVE_BUILD BENCH_FOLDER [MIB] [RUNS]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "platform", "web"))
import browser  # noqa: E402

site, native_build, bench = (os.path.abspath(p) for p in sys.argv[1:4])
mib = int(sys.argv[4]) if len(sys.argv) > 4 else 256
runs = int(sys.argv[5]) if len(sys.argv) > 5 else 5


def convert_in_page(page, name):
    """Seconds from Convert to the end of the run, watching nothing meanwhile."""
    page.driver.execute_script("document.getElementById('pattern').value = arguments[0];"
                               "document.getElementById('percent').value = '';", name)
    start = time.perf_counter()
    page.driver.execute_script("document.getElementById('convert').click();")
    while page.state() != "done":
        time.sleep(0.005)
    return time.perf_counter() - start


def peak_memory(page, name, runs=3):
    """The highest peaks over runs: the live memory of the page and its
    workers as the browser measures it, and the renderer's resident memory."""
    measured = [browser.convert_watching_memory(page, name)[2:] for _ in range(runs)]
    return max(live for _, live in measured), max(resident for resident, _ in measured)


def read_floor(driver, origin, path):
    driver.get(origin + "read_floor.html")
    driver.find_element("id", "file").send_keys(path)
    while True:
        seconds = driver.execute_script("return document.body.dataset.seconds")
        if seconds:
            return float(seconds)
        time.sleep(0.005)


def native_seconds(folder, name):
    start = time.perf_counter()
    subprocess.run([os.path.join(native_build, "krivelan"), name], cwd=folder, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


MANY_FILES = 200


def live_memory_after_run(page):
    """The live memory of the page and its workers once the run is over and
    the pictures in view are drawn, in KiB."""
    time.sleep(1)
    page.driver.execute_script("window.livePeak = 0; window.measuring = false;")
    browser._measure_live_memory(page.driver)
    page.wait_for(lambda: not page.driver.execute_script("return window.measuring"), what="the memory measurement")
    return page.driver.execute_script("return window.livePeak") // 1024


def list_cost(driver, origin, paths):
    """For the page with its results list and without: the median seconds of
    a run over paths and the live memory after the last run."""
    measured = {}
    for label, query in (("with the results list", ""), ("without it", "?list=off")):
        page = browser.Page(driver, origin + "index.html" + query)
        page.pick(paths)
        seconds = statistics.median(convert_in_page(page, "M*.WAV") for _ in range(runs))
        measured[label] = (seconds, live_memory_after_run(page))
    return measured


def main():
    scratch = tempfile.mkdtemp(prefix="krivelan-web-bench-")
    served = os.path.join(scratch, "site")
    shutil.copytree(site, served)
    for name in ("read_floor.html", "read_floor.js", "read_floor_worker.js"):
        shutil.copy(os.path.join(bench, name), served)
    files = os.path.join(scratch, "files")
    os.mkdir(files)
    generator = os.path.join(native_build, "make_bench_wav")
    large, small = f"B{mib}.WAV", "B1.WAV"
    subprocess.run([generator, os.path.join(files, large), "16", str(mib), "tone"], check=True)
    subprocess.run([generator, os.path.join(files, small), "16", "1", "tone"], check=True)
    many = [os.path.join(files, f"M{number:03}.WAV") for number in range(MANY_FILES)]
    for path in many:
        subprocess.run([generator, path, "16", "1", "tone"], check=True)
    # Isolated, so that the browser measures the page's live memory.
    server = browser.serve(served, browser.IsolatingHandler)
    origin = f"http://127.0.0.1:{server.server_port}/"
    driver = browser.start_browser(scratch, [browser.MEASURE_MEMORY_AT_ONCE])
    try:
        floor = statistics.median(read_floor(driver, origin, os.path.join(files, large)) for _ in range(runs))
        page = browser.Page(driver, origin + "index.html")
        page.pick([os.path.join(files, large), os.path.join(files, small)])
        web = statistics.median(convert_in_page(page, large) for _ in range(runs))
        peaks = {name: peak_memory(page, name) for name in (small, large)}
        listed = list_cost(driver, origin, many)
    finally:
        driver.quit()
        server.shutdown()
    native = statistics.median(native_seconds(files, large) for _ in range(runs))
    shutil.rmtree(scratch)

    print(f"{'16-bit ' + str(mib) + ' MiB':<40} {'seconds':>10} {'/ floor':>8}")
    print(f"{'web edition, conversion':<40} {web:>10.3f} {web / floor:>8.2f}")
    print(f"{'browser, reading the file (floor)':<40} {floor:>10.3f} {1:>8.2f}")
    print(f"{'native converter':<40} {native:>10.3f} {native / floor:>8.2f}")
    print()
    print(f"{'peak memory of the page and its workers':<40} {'live KiB':>10} {'RSS KiB':>10}")
    for label, name in (("16-bit 1 MiB", small), (f"16-bit {mib} MiB", large)):
        print(f"{label:<40} {peaks[name][0]:>10} {peaks[name][1]:>10}")
    print()
    print(f"{str(MANY_FILES) + ' files of 1 MiB':<40} {'seconds':>10} {'/ without':>10} {'live KiB':>10} {'/ without':>10}")
    base_seconds, base_live = listed["without it"]
    for label, (seconds, live) in listed.items():
        print(f"{label:<40} {seconds:>10.3f} {seconds / base_seconds:>10.2f} {live:>10} {live / base_live:>10.2f}")


if __name__ == "__main__":
    main()
