#!/usr/bin/python3
"""The web edition's benchmark, in headless Chromium: the time to convert a
16-bit WAV file of MiB mebibytes in the page, beside the same browser's time
just to read that file once in a worker (the browser's own floor for it) and
the native converter's time on it; then the peak memory of the page and its
workers for a 1 MiB and a MiB-sized input: live, as the browser measures it,
and the renderer's resident memory, which holds garbage until the collector
runs. Times are medians of RUNS. Before those, the cost per file: 1,000
WAV files of 4 KB against one file of their total size, in the page and
natively, and the live memory of the page and of its workers after runs of
100 and of 10,000 such files, with their XI files held for saving and with
none made (--files measures that alone). Last, 200 files
of 1 MiB with the results list and without it (the page's ?list=off): the
run's time and the page's live memory after it.

  web_bench.py SITE NATIVE_BUILD BENCH_FOLDER [MIB] [RUNS] [--files]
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

site = native_build = bench = None
mib, runs = 256, 5


def take_arguments(given):
    """The command line's folders and numbers, for the functions below."""
    global site, native_build, bench, mib, runs
    arguments = [argument for argument in given if argument != "--files"]
    site, native_build, bench = (os.path.abspath(p) for p in arguments[:3])
    mib = int(arguments[3]) if len(arguments) > 3 else mib
    runs = int(arguments[4]) if len(arguments) > 4 else runs


def convert_in_page(page, name, percent=""):
    """Seconds from Convert to the end of the run, watching nothing meanwhile."""
    page.driver.execute_script("document.getElementById('pattern').value = arguments[0];"
                               "document.getElementById('percent').value = arguments[1];", name, percent)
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


SMALL_BYTES = 4096


def many_files(folder, count):
    """count files of 4 KB, S00000.WAV on, in folder; their paths."""
    os.makedirs(folder, exist_ok=True)
    paths = [os.path.join(folder, f"S{number:05}.WAV") for number in range(count)]
    browser.write_mono_wav(paths[0], SMALL_BYTES)
    for path in paths[1:]:
        shutil.copy(paths[0], path)
    return paths


def native_seconds(folder, name):
    start = time.perf_counter()
    subprocess.run([os.path.join(native_build, "krivelan"), name], cwd=folder, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


MANY = 1000


def cost_per_file(runs=3):
    """Seconds for MANY small files and for one file of their bytes, in the
    page with its results list and without it, and natively; then, with the
    list, the live memory after 100 and after 10,000 small files."""
    scratch = tempfile.mkdtemp(prefix="krivelan-web-files-")
    folder = os.path.join(scratch, "files")
    small = many_files(folder, 10000)
    browser.write_mono_wav(os.path.join(folder, "ONE.WAV"), SMALL_BYTES * MANY)
    server = browser.serve(site, browser.IsolatingHandler)
    driver = browser.start_browser(scratch, [browser.MEASURE_MEMORY_AT_ONCE])
    # A page that lists 10,000 results takes a while to measure.
    driver.set_script_timeout(600)
    figures = {}
    try:
        for label, query in (("web edition, no results list", "?list=off"), ("web edition, results list", "")):
            page = browser.Page(driver, f"http://127.0.0.1:{server.server_port}/index.html{query}")
            page.pick(small + [os.path.join(folder, "ONE.WAV")])
            # S00??? are the first 1,000 files, S000?? the first 100.
            figures[label] = [statistics.median(convert_in_page(page, name) for _ in range(runs))
                                      for name in ("S00???.WAV", "ONE.WAV")]
        # At 99 % every file is refused (its level is 40 %): no XI file is
        # held for saving, so what the run leaves behind is all there is.
        # The medians of three rounds: the first measurement of a page is
        # apt to be off by a megabyte either way.
        figures["live"] = {}
        for held, percent in (("XI files held", ""), ("no XI file made", "99")):
            measured = {"100": [], "10000": []}
            for _ in range(runs):
                for count, name in (("100", "S000??.WAV"), ("10000", "S?????.WAV")):
                    convert_in_page(page, name, percent)
                    measured[count].append(settled_live_memory(driver))
            for count, samples in measured.items():
                figures["live"][held, count] = [statistics.median(part) for part in zip(*samples)]
    finally:
        driver.quit()
        server.shutdown()
    figures["native"] = [statistics.median(native_seconds(folder, name) for _ in range(runs))
                         for name in ("S00???.WAV", "ONE.WAV")]
    shutil.rmtree(scratch)
    return figures


def settled_live_memory(driver):
    """The live memory in KiB, measured after a collection (the
    measurement's own): of the page (its grid's rows and the list of the XI
    files it holds among it) and of the workers."""
    return driver.execute_async_script("""
        const done = arguments[0];
        performance.measureUserAgentSpecificMemory().then((measured) => {
          const workers = measured.breakdown.filter((part) =>
              part.attribution.some((where) => where.scope === "DedicatedWorkerGlobalScope"));
          const inWorkers = workers.reduce((sum, part) => sum + part.bytes, 0);
          done([Math.round((measured.bytes - inWorkers) / 1024), Math.round(inWorkers / 1024)]);
        }, (error) => done(String(error)));""")


def print_cost_per_file(figures, count=MANY):
    print(f"{str(count) + ' files of 4 KB against one file of their bytes':<48} {'files s':>8} {'one s':>8} "
          f"{'ratio':>6} {'ms/file':>8}")
    for label in ("web edition, no results list", "web edition, results list", "native"):
        many, one = figures[label]
        print(f"{label:<48} {many:>8.3f} {one:>8.3f} {many / one:>6.1f} {many * 1000 / count:>8.2f}")
    print()
    print(f"{'live memory after a run of small files, listed':<48} {'page KiB':>10} {'workers KiB':>12} "
          f"{'page / 100':>11}")
    for held in ("XI files held", "no XI file made"):
        for count in ("100", "10000"):
            page, workers = figures["live"][held, count]
            ratio = page / figures["live"][held, "100"][0]
            print(f"{'  ' + held + ', after ' + count + ' files':<48} {page:>10.0f} {workers:>12.0f} {ratio:>11.2f}")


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
    take_arguments(sys.argv[1:])
    if "--files" in sys.argv:
        print_cost_per_file(cost_per_file())
        return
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

    print_cost_per_file(cost_per_file(runs))
    print()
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
