#!/usr/bin/env bash
# Checks the release artifacts that tools/release put in a folder, from that
# folder alone:
# - SHA256SUMS matches and lists every other file there, and nothing is missing
#   or left over;
# - the source tarball unpacks into krivelan-VERSION/, its CMakeLists.txt
#   configures to that version, and it builds the three programs;
# - the Debian package has the right fields, unpacks with dpkg-deb, and holds
#   the converter, krivelan-bank, krivelan-pack, their manual pages (whose
#   footers name the version and the licence) and the licence as
#   usr/share/doc/krivelan/copyright;
# - the Windows zip holds krivelan.exe, krivelan-bank.exe, krivelan-pack.exe,
#   README.txt, LICENSE.txt, MANUAL.txt, MANUAL-BANK.txt and MANUAL-PACK.txt
#   (with CRLF line ends), and the programs run under wine, in a wine prefix
#   of its own.
# - the web edition's zip holds its folder: the page's and the worker's
#   modules of the source tree, fflate and its licence, LICENSE-fflate.txt,
#   the three programs as WebAssembly and LICENSE.txt; the source tree's
#   browser test passes on that folder, served as it unpacks, against the
#   source build.
# - the web edition in one file holds KRIVELAN's licence and fflate's on top,
#   and passes the source tree's browser test and its own test, opened from
#   the disk.
# Every LICENSE.txt, and the copyright file's licence, is the source tree's
# LICENSE.
# Each of the three converters shows "KRIVELAN vVERSION" on its help screen and
# converts the same WAV files (a tiny one and the example files that the
# source tree's krivelan_examples writes) into the same XI files, byte for byte,
# with the same report; each krivelan-bank shows "KRIVELAN-BANK vVERSION" and
# puts those XI files into the same module, BANK.XM, with the same report.
# Each krivelan-pack shows "krivelan-pack VERSION" for --version and converts
# the same files and a stereo AIFF file: the converter's XI files byte for
# byte for what the converter takes, and the stereo files, each with its
# change row, into the same XI files everywhere.
# VERSION comes from the tarball's name.
# Installs the Debian packages it needs first when some are missing (that step
# needs root).
#   tests/release/check_artifacts.sh [DIST]     (dist by default)
set -euo pipefail
dist=$(cd "${1:-dist}" && pwd)
source "$(dirname "$0")/../../tools/test-packages"
source "$(dirname "$0")/../../tools/build-presets"
install_missing_packages cmake make g++ gzip tar unzip groff-base bsdextrautils wine wine64 chromium chromium-driver \
    python3-selenium

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# A list of names, one a line, on one line.
words() { paste -sd ' ' <<<"$1"; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/krivelan-check-XXXXXX")
export WINEPREFIX=$scratch/wineprefix
cleanup() {
    if [ -d "$WINEPREFIX" ]; then wineserver --kill >/dev/null 2>&1 || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT

echo "== the files in $dist"
tarballs=("$dist"/krivelan-*.tar.gz)
if [ ${#tarballs[@]} -ne 1 ] || [ ! -f "${tarballs[0]}" ]; then
    fail "expected one source tarball, got: ${tarballs[*]}"
    exit 1
fi
version=$(basename "${tarballs[0]}" .tar.gz)
version=${version#krivelan-}
echo "version $version"
tarball=krivelan-$version.tar.gz
deb=krivelan_${version}_amd64.deb
windows=krivelan-$version-windows-x86_64
web=krivelan-$version-web
single=krivelan-$version.html
expected=$(printf '%s\n' SHA256SUMS "$tarball" "$deb" "$windows.zip" "$web.zip" "$single" | LC_ALL=C sort)
present=$(cd "$dist" && LC_ALL=C ls -A)
[ "$present" = "$expected" ] || fail "$dist holds $(words "$present"), not $(words "$expected")"

echo "== SHA256SUMS"
if [ -f "$dist/SHA256SUMS" ]; then
    (cd "$dist" && sha256sum --check --strict --quiet SHA256SUMS) || fail "SHA256SUMS does not match"
    listed=$(sed 's/^[0-9a-f]\{64\}  //' "$dist/SHA256SUMS" | LC_ALL=C sort)
    [ "$listed" = "$(grep -vx SHA256SUMS <<<"$expected")" ] || fail "SHA256SUMS lists $(words "$listed")"
fi

# 8-bit mono, 8000 Hz, eight samples: silence, then a swing that reaches the
# default trigger level at the third sample, so that the cut takes one sample
# and the XI file has 338 header bytes and 7 sample bytes.
fixtures=$scratch/fixtures
mkdir "$fixtures"
printf 'RIFF,\0\0\0WAVEfmt \20\0\0\0\1\0\1\0@\37\0\0@\37\0\0\1\0\10\0data\10\0\0\0\200\200\300\377\300\200\100\0' \
    >"$fixtures/tone.wav"
# 16-bit stereo AIFF, 8000 Hz (the 80-bit number 0x400B FA00...), eight
# big-endian frames of the same swing: the converter skips it without a row,
# krivelan-pack mixes it to mono.
{
    printf 'FORM\0\0\0\116AIFFCOMM\0\0\0\22\0\2\0\0\0\10\0\20\100\13\372\0\0\0\0\0\0\0'
    printf 'SSND\0\0\0\50\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\100\0\100\0\177\377\160\0'
    printf '\100\0\100\0\0\0\0\0\300\0\300\0\200\0\200\0'
} >"$fixtures/beep.aiff"

# Whether file $1 holds the source tree's LICENSE, with CRLF line ends.
is_license_txt() {
    cmp -s <(tr -d '\r' <"$1") "$source_tree/LICENSE" && [ "$(grep -vc $'\r$' "$1")" -eq 0 ]
}

# Checks the help screen of a converter (a command line) named $1.
check_help() {
    local name=$1
    shift
    local help
    help=$("$@" </dev/null) || fail "$name: the help screen exits non-zero"
    grep -qF "    KRIVELAN v$version♫" <<<"$help" || fail "$name: the help screen does not show KRIVELAN v$version: $help"
}

# The same for a krivelan-bank, which shows it for /? with status 0.
check_bank_help() {
    local name=$1
    shift
    local help
    help=$("$@" /? </dev/null) || fail "$name: krivelan-bank's help screen exits non-zero"
    grep -qF "    KRIVELAN-BANK v$version♫" <<<"$help" ||
        fail "$name: krivelan-bank's help screen does not show KRIVELAN-BANK v$version: $help"
}

# Converts the fixtures with a converter (a command line) in the folder
# $scratch/run-$1, and keeps its report, sorted, in $scratch/report-$1.
convert() {
    local name=$1
    shift
    local folder=$scratch/run-$name
    cp -r "$fixtures" "$folder"
    (cd "$folder" && "$@" '*.*' </dev/null) | tr -d '\r' | LC_ALL=C sort >"$scratch/report-$name" ||
        fail "$name: the conversion exits non-zero"
    grep -q 'TONE.WAV .* cutted samples: *1$' "$scratch/report-$name" ||
        fail "$name: unexpected report for tone.wav: $(cat "$scratch/report-$name")"
    local xi=$folder/TONE.XI
    if [ -f "$xi" ]; then
        [ "$(stat -c %s "$xi")" -eq $((338 + 7)) ] || fail "$name: TONE.XI is not 338 + 7 bytes"
        [ "$(head -c 21 "$xi")" = "Extended Instrument: " ] || fail "$name: TONE.XI has no XI signature"
    else
        fail "$name: no TONE.XI"
    fi
}

# The same for a krivelan-pack, which shows its version for --version below
# the two empty lines every run starts with.
check_pack_version() {
    local name=$1
    shift
    local shown
    shown=$("$@" --version </dev/null | tr -d '\r' | grep -v '^$') || fail "$name: krivelan-pack --version exits non-zero"
    [ "$shown" = "krivelan-pack $version" ] || fail "$name: krivelan-pack --version shows '$shown'"
}

# Whether report $1 has the line of file $2 followed by the change row $3,
# which starts in column 24.
has_change_row() {
    grep -A 1 "^    $2 .* cutted samples: " "$1" | tail -n 1 | grep -qx "$(printf '%23s' '')$3"
}

# Converts the fixtures with a krivelan-pack (a command line) in the folder
# $scratch/pack-$1, and keeps its report in $scratch/pack-report-$1 in its
# order, which puts each change row below its file's line. What the
# converter takes comes out as the converter's run $1 made it.
pack() {
    local name=$1
    shift
    local folder=$scratch/pack-$name
    cp -r "$fixtures" "$folder"
    (cd "$folder" && "$@" '*.*' </dev/null) | tr -d '\r' >"$scratch/pack-report-$name" ||
        fail "$name: krivelan-pack exits non-zero"
    local report=$scratch/pack-report-$name
    has_change_row "$report" STEREO.WAV 'stereo: mixed to mono 16-bit' ||
        fail "$name: krivelan-pack shows no change row for stereo.wav: $(cat "$report")"
    has_change_row "$report" BEEP.AIFF 'AIFF, stereo: mixed to mono 16-bit' ||
        fail "$name: krivelan-pack shows no change row for beep.aiff: $(cat "$report")"
    for xi in STEREO.XI BEEP.XI; do
        [ "$(head -c 21 "$folder/$xi" 2>/dev/null)" = "Extended Instrument: " ] || fail "$name: krivelan-pack made no $xi"
    done
    for xi in "$scratch/run-$name"/*.XI; do
        cmp "$xi" "$folder/$(basename "$xi")" || fail "$name: krivelan-pack's $(basename "$xi") is not the converter's"
    done
}

# Puts the XI files of run $1 into BANK.XM with a krivelan-bank (a command
# line), and keeps its report in $scratch/bank-report-$1.
bank() {
    local name=$1
    shift
    local folder=$scratch/run-$name
    (cd "$folder" && "$@" BANK.XM '*.XI' </dev/null) | tr -d '\r' >"$scratch/bank-report-$name" ||
        fail "$name: krivelan-bank exits non-zero"
    grep -q 'instrument   1: ' "$scratch/bank-report-$name" ||
        fail "$name: unexpected report of krivelan-bank: $(cat "$scratch/bank-report-$name")"
    [ "$(head -c 17 "$folder/BANK.XM" 2>/dev/null)" = "Extended Module: " ] || fail "$name: no module BANK.XM"
}

# The folders and reports of runs $1 equal those of runs $2: the same XI
# files and module, byte for byte, beside the same inputs.
same_as() {
    diff -r "$scratch/run-$2" "$scratch/run-$1" >&2 || fail "$1 and $2 leave different files"
    diff "$scratch/report-$2" "$scratch/report-$1" >&2 || fail "$1 and $2 report differently"
    diff "$scratch/bank-report-$2" "$scratch/bank-report-$1" >&2 || fail "the banks of $1 and $2 report differently"
    diff -r "$scratch/pack-$2" "$scratch/pack-$1" >&2 || fail "krivelan-pack of $1 and $2 leave different files"
    diff "$scratch/pack-report-$2" "$scratch/pack-report-$1" >&2 || fail "krivelan-pack of $1 and $2 report differently"
}

echo "== source tarball"
source_tree=$scratch/krivelan-$version
if tar -xzf "$dist/$tarball" -C "$scratch"; then
    outside=$(tar -tzf "$dist/$tarball" | grep -v "^krivelan-$version/" || true)
    [ -z "$outside" ] || fail "$tarball holds files outside krivelan-$version/: $outside"
    [ -f "$source_tree/CMakeLists.txt" ] || fail "$tarball holds no krivelan-$version/CMakeLists.txt"
    grep -q "^MIT License$" "$source_tree/LICENSE" 2>/dev/null || fail "$tarball holds no MIT LICENSE"
    # A build with the release preset, as docs/DEVELOPING.md says.
    if (cd "$source_tree" && cmake --preset release && cmake --build --preset release -j "$JOBS") \
        >"$scratch/source-build.log" 2>&1; then
        cached=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$source_tree/build-release/CMakeCache.txt")
        [ "$cached" = "$version" ] || fail "the tarball's CMakeLists.txt sets version '$cached', not $version"
        # The example files join the tiny WAV in every converter's run.
        "$source_tree/build-release/krivelan_examples" "$fixtures" || fail "krivelan_examples failed"
    else
        cat "$scratch/source-build.log" >&2
        fail "the source tarball does not build"
    fi
else
    fail "$tarball does not unpack"
fi
source_binary=$source_tree/build-release/krivelan
check_help "source build" "$source_binary"
convert source "$source_binary"
check_bank_help "source build" "$source_tree/build-release/krivelan-bank"
bank source "$source_tree/build-release/krivelan-bank"
check_pack_version "source build" "$source_tree/build-release/krivelan-pack"
pack source "$source_tree/build-release/krivelan-pack"

echo "== Debian package"
root=$scratch/deb-root
if dpkg-deb -x "$dist/$deb" "$root"; then
    [ "$(dpkg-deb --field "$dist/$deb" Package)" = krivelan ] || fail "$deb: package name is not krivelan"
    [ "$(dpkg-deb --field "$dist/$deb" Version)" = "$version" ] || fail "$deb: version is not $version"
    [ "$(dpkg-deb --field "$dist/$deb" Architecture)" = amd64 ] || fail "$deb: architecture is not amd64"
    for program in krivelan krivelan-bank krivelan-pack; do
        page=$root/usr/share/man/man1/$program.1.gz
        if [ -f "$page" ]; then
            footer=$(gzip -dc "$page" | groff -man -Tutf8 -P-c | col -bx | tail -n 1)
            grep -qF "krivelan $version " <<<"$footer" ||
                fail "$deb: the manual page of $program does not name krivelan $version in its footer"
            grep -qF "MIT License" <<<"$footer" || fail "$deb: the manual page of $program names no licence in its footer"
        else
            fail "$deb holds no usr/share/man/man1/$program.1.gz"
        fi
    done
    # The copyright file's licence, its lines unindented and " ." empty, is
    # LICENSE below its title and copyright line.
    copyright=$root/usr/share/doc/krivelan/copyright
    if [ -f "$copyright" ]; then
        grep -qx "Copyright: 2026 KRIVELAN developers" "$copyright" || fail "$deb: the copyright file names other holders"
        grep -qx "License: Expat" "$copyright" || fail "$deb: the copyright file names another licence"
        cmp -s <(sed -n '/^License: /,$p' "$copyright" | tail -n +2 | sed 's/^ //; s/^\.$//') \
            <(tail -n +5 "$source_tree/LICENSE") || fail "$deb: the copyright file's licence is not LICENSE"
    else
        fail "$deb holds no usr/share/doc/krivelan/copyright"
    fi
else
    fail "$deb does not unpack"
fi
check_help "Debian package" "$root/usr/bin/krivelan"
convert deb "$root/usr/bin/krivelan"
check_bank_help "Debian package" "$root/usr/bin/krivelan-bank"
bank deb "$root/usr/bin/krivelan-bank"
check_pack_version "Debian package" "$root/usr/bin/krivelan-pack"
pack deb "$root/usr/bin/krivelan-pack"
same_as deb source

echo "== Windows zip under wine"
entries=$(unzip -Z1 "$dist/$windows.zip" | LC_ALL=C sort) || fail "$windows.zip cannot be listed"
expected_entries=$(printf "$windows/%s\n" "" LICENSE.txt MANUAL-BANK.txt MANUAL-PACK.txt MANUAL.txt README.txt \
    krivelan-bank.exe krivelan-pack.exe krivelan.exe | LC_ALL=C sort)
[ "$entries" = "$expected_entries" ] || fail "$windows.zip holds $(words "$entries")"
unzip -q "$dist/$windows.zip" -d "$scratch/windows" || fail "$windows.zip does not unpack"
folder=$scratch/windows/$windows
for text in README.txt LICENSE.txt MANUAL.txt MANUAL-BANK.txt MANUAL-PACK.txt; do
    [ -s "$folder/$text" ] || { fail "$windows.zip: $text is missing or empty"; continue; }
    [ "$(grep -vc $'\r$' "$folder/$text")" -eq 0 ] || fail "$windows.zip: $text has lines without CRLF"
done
[ ! -s "$folder/LICENSE.txt" ] || is_license_txt "$folder/LICENSE.txt" || fail "$windows.zip: LICENSE.txt is not LICENSE"
for text in MANUAL.txt MANUAL-BANK.txt MANUAL-PACK.txt; do
    if [ -s "$folder/$text" ]; then
        footer=$(tr -d '\r' <"$folder/$text" | tail -n 1)
        grep -qF "krivelan $version " <<<"$footer" || fail "$windows.zip: $text does not name krivelan $version in its footer"
        grep -qF "MIT License" <<<"$footer" || fail "$windows.zip: $text names no licence in its footer"
    fi
done
# No user's wine settings, no debug chatter, no display, no offer to install
# Mono or Gecko; one wine server for the runs.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
wineserver --persistent </dev/null >/dev/null 2>&1 || true
wineboot --init </dev/null >/dev/null 2>&1 || fail "wineboot failed"
check_help "Windows zip" wine "$folder/krivelan.exe"
convert windows wine "$folder/krivelan.exe"
check_bank_help "Windows zip" wine "$folder/krivelan-bank.exe"
bank windows wine "$folder/krivelan-bank.exe"
check_pack_version "Windows zip" wine "$folder/krivelan-pack.exe"
pack windows wine "$folder/krivelan-pack.exe"
same_as windows deb

echo "== web edition zip in headless Chromium"
entries=$(unzip -Z1 "$dist/$web.zip" | LC_ALL=C sort) || fail "$web.zip cannot be listed"
# The page's modules as the source tree holds them (not its build's files,
# nor the folders of its worker and of the one-file edition), fflate, the
# two workers, each one script, and each program as WebAssembly in the
# workers' folder.
page_modules=$(ls -A "$source_tree/src/page" 2>/dev/null |
               grep -v -x -e CMakeLists.txt -e 'package.*[.]json' -e '.*[.]cmake' -e worker -e single) ||
    fail "the source tree holds no page"
worker_modules="worker.js reader.js"
expected_entries=$({
    printf "$web/%s\n" "" LICENSE-fflate.txt LICENSE.txt fflate.js $page_modules worker/
    printf "$web/worker/%s\n" $worker_modules
    for program in krivelan krivelan-bank krivelan-pack; do printf "$web/worker/$program.%s\n" js wasm; done
} | LC_ALL=C sort)
missing=$(LC_ALL=C comm -13 <(echo "$entries") <(echo "$expected_entries"))
[ -z "$missing" ] || fail "$web.zip lacks $(words "$missing")"
extra=$(LC_ALL=C comm -23 <(echo "$entries") <(echo "$expected_entries"))
[ -z "$extra" ] || fail "$web.zip holds as well $(words "$extra")"
if unzip -q "$dist/$web.zip" -d "$scratch/web"; then
    is_license_txt "$scratch/web/$web/LICENSE.txt" || fail "$web.zip: LICENSE.txt is not LICENSE"
    [ "$(head -n 1 "$scratch/web/$web/LICENSE-fflate.txt" | tr -d '\r')" = "MIT License" ] ||
        fail "$web.zip: LICENSE-fflate.txt is not fflate's MIT licence"
    /usr/bin/python3 "$source_tree/tests/platform/web/browser_test.py" "$scratch/web/$web" "$source_tree/build-release" \
        "$scratch/web-test" --quick || fail "the web edition from $web.zip fails the browser test"
else
    fail "$web.zip does not unpack"
fi

echo "== web edition in one file in headless Chromium"
if [ -f "$dist/$single" ]; then
    /usr/bin/python3 - "$source_tree/LICENSE" "$dist/$single" <<'LICENCES' || fail "$single lacks the licences on top"
import sys
licence, page = (open(path, encoding="utf-8").read() for path in sys.argv[1:])
notice = page[:page.find("-->")]
sys.exit(licence.strip() not in notice or notice.count("Permission is hereby granted") != 2)
LICENCES
    /usr/bin/python3 "$source_tree/tests/platform/web/browser_test.py" "$dist/$single" "$source_tree/build-release" \
        "$scratch/single-test" || fail "the web edition in $single fails the browser test"
    /usr/bin/python3 "$source_tree/tests/platform/web/single_file_test.py" "$dist/$single" "$source_tree/build-release" ||
        fail "the web edition in $single fails its own test"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "release artifacts of KRIVELAN $version: all checks passed"
