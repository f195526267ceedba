"""Which lines a mutation check changes, for tools/mutate (the C++ sources)
and tools/mutate-js (the page's JavaScript): the lines that the working tree
changed since it left a base, uncommitted changes and new files included, or
every line of the files named. Each tool says which files are its own."""
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def git(*arguments):
    return subprocess.run(["git", *arguments], cwd=ROOT, check=True, capture_output=True, text=True).stdout


def default_base():
    """The last release tag, or main when there is none."""
    try:
        return git("describe", "--tags", "--abbrev=0").strip()
    except subprocess.CalledProcessError:
        return "main"


def all_lines(file):
    return set(range(1, (ROOT / file).read_text().count("\n") + 2))


def changed_lines(base, folders, in_scope):
    """{file: set of line numbers} of the lines under folders, in files
    in_scope takes, that the working tree changed since it left base."""
    lines = {}
    current = None
    # From where this branch left base, so that later work on base is not counted.
    fork = git("merge-base", base, "HEAD").strip()
    for row in git("diff", "-U0", "--no-color", "--no-ext-diff", fork, "--", *folders).splitlines():
        if row.startswith("+++ "):
            current = row[6:] if row.startswith("+++ b/") else None
        elif row.startswith("@@") and current and in_scope(current):
            start, _, count = re.match(r"@@ -\S+ \+(\d+)(,(\d+))? @@", row).groups()
            first, length = int(start), int(count) if count is not None else 1
            lines.setdefault(current, set()).update(range(first, first + length))
    for file in git("ls-files", "--others", "--exclude-standard", "--", *folders).splitlines():
        if in_scope(file):
            lines[file] = all_lines(file)
    return lines


def whole_files(names, in_scope, tool, what):
    """{file: every line} of the files named, each of which in_scope must take."""
    lines = {}
    for name in names:
        file = Path(name).resolve().relative_to(ROOT).as_posix()
        if not in_scope(file):
            sys.exit(f"{tool}: {name} is not {what}")
        lines[file] = all_lines(file)
    return lines
