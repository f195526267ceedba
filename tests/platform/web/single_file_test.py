#!/usr/bin/python3
"""The one-file edition (build-web/krivelan.html) as a user opens it from the
disk, in the browser engine of KRIVELAN_ENGINE (browser.py), on what its
being one file changes; browser_test.py, given the file, checks that it
converts, saves and plays as the served site does.

Its Content-Security-Policy must be the strict one: nothing loaded from
anywhere, no 'unsafe-inline', its inline script and style sheet admitted by
their hashes, workers only from Blobs, WebAssembly by 'wasm-unsafe-eval'
alone; and the file must load no other file. Markup in a file's name and in
the pattern (an image whose error handler, and a script, would set a flag)
must show as text in the chosen files, the console and the results list,
and nothing of it may run or even be refused by the policy. The page must
ask for nothing but its own file: no resource in its performance entries and,
where the engine shows the requests, no request.

  single_file_test.py PAGE NATIVE_BUILD
    PAGE          the one-file edition (build-web/krivelan.html)
    NATIVE_BUILD  a native build with krivelan_examples (build-release)
"""
import base64
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import browser  # noqa: E402

page_file, native_build = (os.path.abspath(p) for p in sys.argv[1:3])
check = browser.Checks()

# What would set window.ran if the page made markup of a name or the pattern.
NAMES = ['<img src=x onerror="window.ran=1">.wav', "<svg onload=window.ran=2>.wav"]
PATTERNS = ["<script>window.ran=3</script>*", "<img src=x onerror=window.ran=4>*"]


def sha256_source(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"


def check_policy(html):
    """The policy in the file's meta tag, against its inline script and style."""
    found = re.search(r'<meta http-equiv="Content-Security-Policy"\s+content="([^"]*)">', html)
    if not check(found, "the file has no Content-Security-Policy meta tag"):
        return
    policy = {name: sources for name, *sources in (part.split() for part in found.group(1).split(";") if part.strip())}
    scripts = re.findall(r"<script[^>]*>(.*?)</script>", html, re.S)
    styles = re.findall(r"<style>(.*?)</style>", html, re.S)
    expected = {"default-src": ["'none'"], "script-src": [*map(sha256_source, scripts), "'wasm-unsafe-eval'"],
                "worker-src": ["blob:"], "style-src": list(map(sha256_source, styles)), "img-src": ["data:"],
                "base-uri": ["'none'"], "form-action": ["'none'"]}
    check(policy == expected and scripts and styles,
          f"the policy is not the strict one of its {len(scripts)} scripts and {len(styles)} style sheets:\n"
          f"  {policy}\n  expected {expected}")
    loaded = re.findall(r'<(?:script|link|img|iframe)\b[^>]*\b(?:src|href)="(?!data:)[^"]*"', html)
    check(not loaded, f"the file loads other files: {loaded}")


def run_injected(page, folder):
    """Markup in names and patterns shows as text and runs nowhere."""
    piano = os.path.join(folder, "piano.wav")
    paths = []
    for name in NAMES:
        paths.append(os.path.join(folder, name))
        shutil.copy(piano, paths[-1])
    page.driver.execute_script("""
        window.violations = [];
        document.addEventListener('securitypolicyviolation',
                                  (event) => window.violations.push(`${event.violatedDirective}: ${event.blockedURI}`));""")
    page.pick(paths)
    check(page.convert("*.*", "") == "done", "markup in names: the page's run did not finish")
    rows = "\n".join(characters for characters, _ in page.grid())
    listed = page.text("picked-files")
    shown = page.driver.execute_script("return document.getElementById('outputs').textContent")
    for name in NAMES:
        check(name in listed and name in shown, f"the name {name!r} is not shown as text: {listed!r}, {shown!r}")
    check(rows.count("cutted samples:") == len(NAMES), f"markup in names: the console shows\n{rows}")
    for pattern in PATTERNS:
        check(page.convert(pattern, "") == "done", f"the pattern {pattern!r}: the page's run did not finish")
        rows = "\n".join(characters for characters, _ in page.grid())
        check(f"No such file found: '{pattern.upper()}'" in rows, f"the pattern {pattern!r}: the console shows\n{rows}")
    ran, violations, made = page.driver.execute_script("""return [window.ran ?? null, window.violations,
        [...document.querySelectorAll('img, svg, script:not([type])')].map((element) => element.outerHTML)]""")
    check(ran is None, f"markup in a name or the pattern ran: window.ran is {ran}")
    check(not violations, f"the policy refused: {violations}")
    check(not made, f"elements made of names or patterns: {made}")


def check_requests(page, url):
    """Nothing asked for but the page's own file, also by its workers where the engine shows them."""
    entries = page.driver.execute_script("""
        return performance.getEntriesByType('resource').map((entry) => entry.name)
            .filter((name) => !/^(blob|data):/.test(name));""")
    check(not entries, f"the page loaded resources: {entries}")
    requests = [address for address in page.requests() if address != url and not address.startswith(("blob:", "data:"))]
    check(not requests, f"the page and its workers asked for {requests}")


def main():
    with open(page_file, encoding="utf-8") as html:
        check_policy(html.read())
    downloads = tempfile.mkdtemp(prefix="krivelan-downloads-")
    fixtures = tempfile.mkdtemp(prefix="krivelan-files-")
    subprocess.run([os.path.join(native_build, "krivelan_examples"), fixtures], check=True, stdout=subprocess.DEVNULL)
    driver = browser.start_browser(downloads)
    try:
        url = browser.single_file_url(page_file)
        page = browser.Page(driver, url)
        run_injected(page, fixtures)
        check_requests(page, url)
        errors = page.console_errors()
        check(not errors, f"errors in the browser's console: {errors}")
    finally:
        browser.end_session(driver, [], [downloads, fixtures])
    return check.status("the one-file edition keeps its policy, runs no markup of names and loads nothing")


if __name__ == "__main__":
    sys.exit(main())
