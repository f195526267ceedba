#!/usr/bin/python3
"""The web edition's benchmark, in headless Chromium: the time to convert a
16-bit WAV file of MiB mebibytes in the page, beside the same browser's time
just to read that file once in a worker, through File.stream() and with
FileReaderSync in 16 MiB slices (the browser's own floors for it), in RUNS
rounds that take turns, so that the ratios are of runs side by side: their
medians and ranges; and the native converter's time on it. Then the peak
memory of the page and its workers for a 1 MiB and a MiB-sized input, each
in a browser started afresh: live, as the browser measures it, and the
renderer's resident memory, which holds garbage until the collector runs,
and that memory of the idle page before the runs and after them, once the
file's picture is drawn and the collector has run.
Other times are medians of RUNS. Before those, the cost per file: 1,000
WAV files of 4 KB against one file of their total size, in the page and
natively, and the live memory of the page and of its workers after runs of
100 and of 10,000 such files, with their XI files held for saving and with
none made (--files measures that alone). Then 200 files
of 1 MiB with the results list and without it (the page under /no-list/): the
run's time and the page's live memory after it. Last, files the converter
refuses, converted with "Also convert files that need a change first" (by
krivelan-pack): 50 stereo 24-bit files of 1 MiB and one of 64 MiB, and the
same in the page of another build beside it, when given one (--refused
measures that alone). First of all, the first visit: the requests and bytes
the server sends until the service worker has kept the site, in a fresh
profile, with the page opened as index.html and as its folder, beside the
site's own files and bytes (--first-visit measures that alone).

  web_bench.py SITE NATIVE_BUILD BENCH_FOLDER [MIB] [RUNS] [--files | --refused | --first-visit | --large]
               [--base-site=SITE]
    --large      the large file's times and the peak memory alone
    --base-site  another build's web folder (one built at an earlier commit), timed beside SITE
"""
import math
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "platform", "web"))
import browser  # noqa: E402

site = native_build = bench = None
mib, runs = 256, 5


def take_arguments(given):
    """The command line's folders and numbers, for the functions below."""
    global site, native_build, bench, mib, runs
    arguments = [argument for argument in given if not argument.startswith("--")]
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


FLOORS = (("stream", "File.stream()"), ("slices", "FileReaderSync, 16 MiB slices"))


def open_tab(driver, url, paths, field="pick-files"):
    """A new tab at url with paths picked in field; its page and handle."""
    driver.switch_to.window(driver.window_handles[0])
    driver.switch_to.new_window("tab")
    page = browser.Page(driver, url)
    driver.find_element("id", field).send_keys("\n".join(paths))
    return page, driver.current_window_handle


def read_floor(driver, way):
    """Seconds the floor's page takes to read its picked file once, the way given."""
    return driver.execute_async_script("window.readFloor(arguments[0]).then(arguments[1]);", way)


def paired_large_runs(driver, origin, path, name):
    """runs rounds, each reading the file by every floor and converting it
    in the page, one after the other in tabs of their own, so that what else
    the machine does meanwhile weighs on all alike: {way: [seconds]} with
    "web" for the conversion."""
    floor_page, floor_tab = open_tab(driver, origin + "read_floor.html", [path], "file")
    floor_page.wait_for(lambda: driver.execute_script("return document.body.dataset.picked === 'yes'"))
    page, tab = open_tab(driver, origin + "index.html", [path])
    measured = {way: [] for way, _ in FLOORS + (("web", ""),)}
    for _ in range(runs):
        driver.switch_to.window(floor_tab)
        for way, _ in FLOORS:
            measured[way].append(read_floor(driver, way))
        driver.switch_to.window(tab)
        measured["web"].append(convert_in_page(page, name))
    for handle in (floor_tab, tab):
        driver.switch_to.window(handle)
        driver.close()
    return measured


def settled_resident_kib(driver):
    """The renderer's resident memory once the page has been idle a while,
    and then once the collector has run (the live measurement's own
    collection)."""
    time.sleep(3)
    idle = browser.renderer_memory_kib(driver)
    settled_live_memory(driver)
    time.sleep(3)
    return idle, browser.renderer_memory_kib(driver)


def fresh_peak_memory(origin, scratch, path, name):
    """The peaks of peak_memory for one file in a browser of its own, started
    afresh, so that nothing an earlier run left behind counts, not even a
    renderer that has yet to end; then the renderer's resident memory of the
    idle page before the runs and after them, with the file's picture drawn,
    each before and after a collection: (live peak, resident peak, (idle,
    collected), (after, collected))."""
    driver = browser.start_browser(scratch, [browser.MEASURE_MEMORY_AT_ONCE])
    try:
        page = browser.Page(driver, origin + "index.html")
        page.pick([path])
        idle = settled_resident_kib(driver)
        peaks = peak_memory(page, name)
        page.results()
        return (*peaks, idle, settled_resident_kib(driver))
    finally:
        driver.quit()


def print_large_runs(measured, native):
    faster = [min(pair) for pair in zip(*(measured[way] for way, _ in FLOORS))]
    print(f"{'16-bit ' + str(mib) + ' MiB, ' + str(runs) + ' paired runs':<48} {'median s':>10} "
          f"{'web / it':>9} {'range':>13}")
    print(f"{'web edition, conversion':<48} {statistics.median(measured['web']):>10.3f}")
    for label, times in [(f"browser reading, {what}", measured[way]) for way, what in FLOORS] + \
            [("the faster floor of each run", faster)]:
        ratios = [web / floor for web, floor in zip(measured["web"], times)]
        print(f"{label:<48} {statistics.median(times):>10.3f} {statistics.median(ratios):>9.2f} "
              f"{min(ratios):>6.2f}-{max(ratios):<6.2f}")
    print(f"{'native converter':<48} {native:>10.3f}")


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

NO_LIST = "no-list/"


class WithoutListHandler(browser.IsolatingHandler):
    """The site, and under NO_LIST the site again with a results list that
    lists nothing (no_list_results.js in results.js's place): the page
    without its list, which the product itself never offers. Its service
    worker is not found there: a second one would fill the site's cache and
    take over the page, which then loads again and forgets the files picked."""
    STAND_IN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "no_list_results.js")

    def translate_path(self, path):
        name = path.split("?")[0]
        if not name.startswith("/" + NO_LIST) or name == f"/{NO_LIST}service_worker.js":
            return super().translate_path(path)
        if name == f"/{NO_LIST}results.js":
            return self.STAND_IN
        return super().translate_path(path[len(NO_LIST):])


def cost_per_file(runs=3):
    """Seconds for MANY small files and for one file of their bytes, in the
    page with its results list and without it, and natively; then, with the
    list, the live memory after 100 and after 10,000 small files."""
    scratch = tempfile.mkdtemp(prefix="krivelan-web-files-")
    folder = os.path.join(scratch, "files")
    small = many_files(folder, 10000)
    browser.write_mono_wav(os.path.join(folder, "ONE.WAV"), SMALL_BYTES * MANY)
    server = browser.serve(site, WithoutListHandler)
    driver = browser.start_browser(scratch, [browser.MEASURE_MEMORY_AT_ONCE])
    # A page that lists 10,000 results takes a while to measure.
    driver.set_script_timeout(600)
    figures = {}
    try:
        for label, folder_of_page in (("web edition, no results list", NO_LIST), ("web edition, results list", "")):
            page = browser.Page(driver, f"http://127.0.0.1:{server.server_port}/{folder_of_page}index.html")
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
    for label, folder_of_page in (("with the results list", ""), ("without it", NO_LIST)):
        page = browser.Page(driver, origin + folder_of_page + "index.html")
        page.pick(paths)
        seconds = statistics.median(convert_in_page(page, "M*.WAV") for _ in range(runs))
        measured[label] = (seconds, live_memory_after_run(page))
    return measured


REFUSED_FILES = 50
REFUSED_LARGE_MIB = 64


def write_stereo24_wav(path, size):
    """A stereo 24-bit WAV file at 44100 Hz of about size bytes: an eighth of
    silence, then a tone of 441 Hz, louder on the left."""
    frames = (size - 44) // 6
    period = b"".join(round(scale * math.sin(2 * math.pi * n / 100)).to_bytes(3, "little", signed=True)
                      for n in range(100) for scale in (4000000, 2000000))
    silent = frames // 8
    data = bytes(6 * silent) + (period * ((frames - silent) // 100 + 1))[:6 * (frames - silent)]
    with open(path, "wb") as wav:
        wav.write(struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16, 1, 2, 44100,
                              44100 * 6, 6, 24, b"data", len(data)) + data)


def refused_cost(sites, folder):
    """For each site ([(label, folder)]): the median seconds of the run with
    the option on over the 50 files of 1 MiB and over the one of 64 MiB. Each
    site has a tab of its own, and the runs take turns, so that what else the
    machine does meanwhile weighs on every site alike."""
    small = [os.path.join(folder, f"R{number:02}.WAV") for number in range(REFUSED_FILES)]
    write_stereo24_wav(small[0], 1024 * 1024)
    for path in small[1:]:
        shutil.copy(small[0], path)
    large = os.path.join(folder, "RLARGE.WAV")
    write_stereo24_wav(large, REFUSED_LARGE_MIB * 1024 * 1024)
    driver = browser.start_browser(folder)
    servers = [browser.serve(served) for _, served in sites]
    measured = {label: ([], []) for label, _ in sites}
    try:
        tabs = []
        for server in servers:
            driver.switch_to.new_window("tab")
            page = browser.Page(driver, f"http://127.0.0.1:{server.server_port}/index.html")
            page.pick(small + [large])
            page.driver.find_element("id", "repair").click()
            tabs.append((page, driver.current_window_handle))
        for _ in range(runs):
            for (label, _), (page, tab) in zip(sites, tabs):
                driver.switch_to.window(tab)
                for times, name in zip(measured[label], ("R??.WAV", "RLARGE.WAV")):
                    times.append(convert_in_page(page, name))
    finally:
        driver.quit()
        for server in servers:
            server.shutdown()
    return {label: [statistics.median(times) for times in both] for label, both in measured.items()}


def print_refused_cost(measured):
    labels = list(measured)
    print(f"{'refused stereo 24-bit files, option on':<40}" + "".join(f"{label + ' s':>14}" for label in labels) +
          (f"{'/ ' + labels[1]:>10}" if len(labels) > 1 else ""))
    for row, what in enumerate((f"{REFUSED_FILES} files of 1 MiB", f"one file of {REFUSED_LARGE_MIB} MiB")):
        figures = [measured[label][row] for label in labels]
        print(f"{what:<40}" + "".join(f"{seconds:>14.3f}" for seconds in figures) +
              (f"{figures[0] / figures[1]:>10.2f}" if len(figures) > 1 else ""))


def refused_sites():
    """This site and, when --base-site names one, another build's beside it."""
    base = [argument.split("=", 1)[1] for argument in sys.argv if argument.startswith("--base-site=")]
    return [("this build", site)] + [("base", os.path.abspath(folder)) for folder in base]


def measure_refused():
    scratch = tempfile.mkdtemp(prefix="krivelan-web-refused-")
    try:
        print_refused_cost(refused_cost(refused_sites(), scratch))
    finally:
        shutil.rmtree(scratch)


def counting_handler():
    """A handler that counts what its server sends: requests, and bytes of
    headers and bodies together, as they go over the wire, per path."""
    class CountingHandler(browser.QuietHandler):
        sent = {}
        lock = threading.Lock()

        def setup(self):
            super().setup()
            wire, handler = self.wfile, self

            class CountingWriter:
                def write(self, data):
                    with handler.lock:
                        handler.sent.setdefault(getattr(handler, "path", ""), [0, 0])[1] += len(data)
                    return wire.write(data)

                def __getattr__(self, name):
                    return getattr(wire, name)
            self.wfile = CountingWriter()

        def parse_request(self):
            parsed = super().parse_request()
            if parsed:
                with self.lock:
                    self.sent.setdefault(self.path, [0, 0])[0] += 1
            return parsed
    return CountingHandler


def first_visit(address):
    """What the server sends for a first visit of the page at address (below
    the site) in a fresh profile: the page's own loads, its workers' and the
    service worker's, until the service worker serves the page and no
    request has come for a second: {path: [requests, bytes]}."""
    handler = counting_handler()
    server = browser.serve(site, handler)
    scratch = tempfile.mkdtemp(prefix="krivelan-web-visit-")
    driver = browser.start_browser(scratch)
    try:
        page = browser.Page(driver, f"http://127.0.0.1:{server.server_port}/{address}")
        page.wait_for(lambda: driver.execute_script("return Boolean(navigator.serviceWorker.controller)"), 60,
                      "the service worker")
        while True:
            before = sum(count for count, _ in handler.sent.values())
            time.sleep(1)
            if sum(count for count, _ in handler.sent.values()) == before:
                break
    finally:
        browser.end_session(driver, [server], [scratch])
    return handler.sent


def print_first_visit():
    files = [os.path.join(folder, name) for folder, _, names in os.walk(site) for name in names]
    print(f"{'first visit, fresh profile':<40} {'requests':>10} {'KB sent':>10} {'twice':>6}")
    print(f"{'  the site itself (' + str(len(files)) + ' files)':<40} {len(files):>10} "
          f"{sum(os.path.getsize(path) for path in files) / 1000:>10.1f}")
    for label, address in (("  page opened as index.html", "index.html"), ("  page opened as its folder", "")):
        sent = first_visit(address)
        print(f"{label:<40} {sum(count for count, _ in sent.values()):>10} "
              f"{sum(size for _, size in sent.values()) / 1000:>10.1f} "
              f"{sum(count > 1 for count, _ in sent.values()):>6}")


def main():
    take_arguments(sys.argv[1:])
    if "--first-visit" in sys.argv:
        print_first_visit()
        return
    if "--files" in sys.argv:
        print_cost_per_file(cost_per_file())
        return
    if "--refused" in sys.argv:
        measure_refused()
        return
    only_large = "--large" in sys.argv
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
    many = [] if only_large else [os.path.join(files, f"M{number:03}.WAV") for number in range(MANY_FILES)]
    for path in many:
        subprocess.run([generator, path, "16", "1", "tone"], check=True)
    # Isolated, so that the browser measures the page's live memory.
    server = browser.serve(served, WithoutListHandler)
    origin = f"http://127.0.0.1:{server.server_port}/"
    try:
        peaks = {name: fresh_peak_memory(origin, scratch, os.path.join(files, name), name) for name in (small, large)}
        driver = browser.start_browser(scratch, [browser.MEASURE_MEMORY_AT_ONCE])
        try:
            measured = paired_large_runs(driver, origin, os.path.join(files, large), large)
            listed = None if only_large else list_cost(driver, origin, many)
        finally:
            driver.quit()
    finally:
        server.shutdown()
    native = statistics.median(native_seconds(files, large) for _ in range(runs))
    shutil.rmtree(scratch)

    if not only_large:
        print_first_visit()
        print()
        print_cost_per_file(cost_per_file(runs))
        print()
    print_large_runs(measured, native)
    print()
    print(f"{'peak memory of the page and its workers':<40} {'live KiB':>10} {'RSS KiB':>10}")
    for label, name in (("16-bit 1 MiB", small), (f"16-bit {mib} MiB", large)):
        print(f"{label:<40} {peaks[name][0]:>10} {peaks[name][1]:>10}")
    print()
    print(f"{'the renderer before and after the runs':<40} {'idle KiB':>10} {'after KiB':>10} {'grown KiB':>10}")
    for label, name in (("16-bit 1 MiB", small), (f"16-bit {mib} MiB", large)):
        for index, when in enumerate(("", ", collected")):
            idle, after = peaks[name][2][index], peaks[name][3][index]
            print(f"{label + when:<40} {idle:>10} {after:>10} {after - idle:>10}")
    if only_large:
        return
    print()
    print(f"{str(MANY_FILES) + ' files of 1 MiB':<40} {'seconds':>10} {'/ without':>10} {'live KiB':>10} {'/ without':>10}")
    base_seconds, base_live = listed["without it"]
    for label, (seconds, live) in listed.items():
        print(f"{label:<40} {seconds:>10.3f} {seconds / base_seconds:>10.2f} {live:>10} {live / base_live:>10.2f}")
    print()
    measure_refused()


if __name__ == "__main__":
    main()
