#!/usr/bin/python3
"""Where the web edition's time goes in a run of many small files, or of one
large one, from Chromium's own trace (what its DevTools performance panel
records): RUNS runs over 1,000 WAV files of 4 KB (or one 16-bit file of MIB
mebibytes with --large=MIB, made by NATIVE_BUILD's make_bench_wav), with the
results list or without it (the page under web_bench.py's /no-list/), traced from the browser's start. For each thread of the page it prints the
time busy and the functions with the most time of their own, and for the
page's main thread the rendering steps (style, layout, paint) by their time.

  web_profile.py SITE NATIVE_BUILD [RUNS] [--no-list] [--large=MIB]
"""
import collections
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "platform", "web"))
import browser  # noqa: E402
from web_bench import NO_LIST, SMALL_BYTES, WithoutListHandler, convert_in_page  # noqa: E402

TRACED_SECONDS = 30
CATEGORIES = "v8,disabled-by-default-v8.cpu_profiler,devtools.timeline,disabled-by-default-devtools.timeline"
MAIN_THREAD_STEPS = ("UpdateLayoutTree", "Layout", "PrePaint", "Paint", "Layerize", "HitTest",
                     "HandlePostMessage", "FireAnimationFrame", "MinorGC", "MajorGC")


def traced_runs(site, folder, runs, folder_of_page):
    """Runs the page over the files of folder and gives the trace's events."""
    trace = os.path.join(folder, "trace.json")
    server = browser.serve(site, WithoutListHandler)
    driver = browser.start_browser(folder, [f"--trace-startup={CATEGORIES}", f"--trace-startup-file={trace}",
                                            f"--trace-startup-duration={TRACED_SECONDS}",
                                            "--trace-startup-format=json"])
    started = time.time()
    try:
        page = browser.Page(driver, f"http://127.0.0.1:{server.server_port}/{folder_of_page}index.html")
        page.pick(sorted(os.path.join(folder, name) for name in os.listdir(folder) if name.endswith(".WAV")))
        for _ in range(runs):
            print(f"run: {convert_in_page(page, '*.WAV'):.3f} s (traced)")
        # The trace is written once its time is up.
        while not os.path.exists(trace) or time.time() < started + TRACED_SECONDS + 10:
            time.sleep(1)
    finally:
        driver.quit()
        server.shutdown()
    with open(trace, "rb") as opened:
        return json.loads(opened.read().decode("utf-8", "replace"))["traceEvents"]


def thread_names(events):
    return {(event["pid"], event["tid"]): event["args"]["name"] for event in events
            if event.get("ph") == "M" and event.get("name") == "thread_name"}


def self_times(events, names):
    """The sampled profile of each thread: {thread: Counter(function -> µs)}."""
    profiles = collections.defaultdict(lambda: {"nodes": {}, "samples": [], "deltas": [], "thread": ""})
    for event in events:
        if event.get("name") not in ("Profile", "ProfileChunk"):
            continue
        profile = profiles[event["pid"], event.get("id")]
        # The chunks come from the profiler's thread; the profile's start names the thread sampled.
        if event["name"] == "Profile":
            profile["thread"] = names.get((event["pid"], event["tid"]), str(event["tid"]))
        data = event["args"]["data"]
        for node in data.get("cpuProfile", {}).get("nodes", []):
            profile["nodes"][node["id"]] = node["callFrame"]
        profile["samples"] += data.get("cpuProfile", {}).get("samples", [])
        profile["deltas"] += data.get("timeDeltas", [])
    times = {}
    for profile in profiles.values():
        counted = collections.Counter()
        # A sample's time is the gap to the next one.
        for sample, delta in zip(profile["samples"], profile["deltas"][1:] + [0]):
            frame = profile["nodes"].get(sample, {})
            where = f"{frame.get('url', '').split('/')[-1]}:{frame.get('lineNumber', -1) + 1}"
            counted[f"{frame.get('functionName') or '(anonymous)'} {where}"] += delta
        if sum(counted.values()) > counted["(idle) :0"]:
            times[f"{profile['thread']} ({len(times) + 1})"] = counted
    return times


def main_thread_steps(events, names):
    steps = collections.Counter()
    for event in events:
        if event.get("ph") == "X" and names.get((event.get("pid"), event.get("tid"))) == "CrRendererMain":
            if event["name"] in MAIN_THREAD_STEPS:
                steps[event["name"]] += event.get("dur", 0)
    return steps


def write_files(folder, native_build, large):
    """The files traced: one of large MiB, or 1,000 small ones for none."""
    if large:
        subprocess.run([os.path.join(native_build, "make_bench_wav"), os.path.join(folder, "LARGE.WAV"), "16",
                        str(large), "tone"], check=True)
        return
    browser.write_mono_wav(os.path.join(folder, "S00000.WAV"), SMALL_BYTES)
    for number in range(1, 1000):
        shutil.copy(os.path.join(folder, "S00000.WAV"), os.path.join(folder, f"S{number:05}.WAV"))


def main():
    site, native_build = (os.path.abspath(path) for path in sys.argv[1:3])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[3].isdigit() else 3
    folder_of_page = NO_LIST if "--no-list" in sys.argv else ""
    large = next((int(argument.split("=", 1)[1]) for argument in sys.argv if argument.startswith("--large=")), 0)
    folder = tempfile.mkdtemp(prefix="krivelan-web-profile-")
    write_files(folder, native_build, large)
    events = traced_runs(site, folder, runs, folder_of_page)
    shutil.rmtree(folder)
    names = thread_names(events)
    for thread, counted in self_times(events, names).items():
        busy = sum(counted.values()) - counted["(idle) :0"]
        files = 1 if large else 1000
        print(f"\n{thread}: busy {busy / 1000:.0f} ms in {runs} runs, {busy / 1000 / runs / files:.3f} ms per file")
        for function, spent in counted.most_common(14):
            if function != "(idle) :0":
                print(f"  {spent / 1000:9.1f} ms  {function}")
    print(f"\nthe page's main thread, rendering and messages, in {runs} runs")
    for step, spent in main_thread_steps(events, names).most_common():
        print(f"  {spent / 1000:9.1f} ms  {step}")


if __name__ == "__main__":
    main()
