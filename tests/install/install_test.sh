#!/usr/bin/env bash
# Packs the build tree with cpack -G DEB, unpacks the package into a scratch
# root with dpkg-deb, and runs the installed converter on a tiny WAV file.
# Also installs with cmake --install into a prefix. Needs no root.
#   install_test.sh CMAKE CPACK BUILD_DIR SCRATCH_DIR VERSION
set -euo pipefail
cmake=$1 cpack=$2 build=$3 scratch=$4 version=$5

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_file() { [ -f "$1" ] || fail "missing $1"; }

rm -rf "$scratch"
mkdir -p "$scratch"

# 8-bit mono, 8000 Hz, eight samples: silence, then a swing that reaches the
# default trigger level at the third sample; the zero crossing cuts one.
wav() {
    printf 'RIFF\x2c\x00\x00\x00WAVEfmt \x10\x00\x00\x00'
    printf '\x01\x00\x01\x00\x40\x1f\x00\x00\x40\x1f\x00\x00\x01\x00\x08\x00'
    printf 'data\x08\x00\x00\x00\x80\x80\xc0\xff\xc0\x80\x40\x00'
}

# Runs an installed krivelan in a fresh folder holding tone.wav; prints its output.
convert_with() {
    local binary=$1 folder=$2
    mkdir -p "$folder"
    wav >"$folder/tone.wav"
    (cd "$folder" && "$binary" '*.wav')
}

check_conversion() {
    local output=$1 folder=$2
    grep -q 'cutted samples: *1$' <<<"$output" || fail "unexpected report: $output"
    expect_file "$folder/TONE.XI"
    if [ -f "$folder/TONE.XI" ]; then
        [ "$(stat -c %s "$folder/TONE.XI")" -eq $((338 + 7)) ] || fail "TONE.XI is not 338 + 7 bytes"
        [ "$(head -c 21 "$folder/TONE.XI")" = "Extended Instrument: " ] || fail "TONE.XI has no XI signature"
    fi
}

echo "== cpack -G DEB"
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    fail "cpack failed"
    exit 1
fi
debs=("$scratch"/package/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { fail "expected one .deb, got: ${debs[*]}"; exit 1; }
deb=${debs[0]}
echo "built $(basename "$deb")"

[ "$(dpkg-deb --field "$deb" Package)" = krivelan ] || fail "package name is not krivelan"
[ "$(dpkg-deb --field "$deb" Maintainer)" = "KRIVELAN developers" ] || fail "maintainer field"
[ -n "$(dpkg-deb --field "$deb" Description)" ] || fail "no description"
dpkg-deb --field "$deb" Depends | grep -q libc6 || fail "Depends does not name libc6"

echo "== dpkg-deb -x into a scratch root"
root=$scratch/root
dpkg-deb -x "$deb" "$root"
[ -x "$root/usr/bin/krivelan" ] || fail "no executable usr/bin/krivelan in the package"
expect_file "$root/usr/share/man/man1/krivelan.1.gz"
if [ -f "$root/usr/share/man/man1/krivelan.1.gz" ]; then
    warnings=$(gzip -dc "$root/usr/share/man/man1/krivelan.1.gz" | groff -man -Tutf8 -ww -z 2>&1) ||
        fail "groff cannot format the manual page"
    [ -z "$warnings" ] || fail "manual page warnings: $warnings"
fi

echo "== the installed binary"
help=$("$root/usr/bin/krivelan")
grep -qF "KRIVELAN v$version" <<<"$help" || fail "help screen missing: $help"
output=$(convert_with "$root/usr/bin/krivelan" "$scratch/run-deb")
check_conversion "$output" "$scratch/run-deb"

echo "== cmake --install"
prefix=$scratch/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 || { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
[ -x "$prefix/bin/krivelan" ] || fail "cmake --install put no bin/krivelan"
expect_file "$prefix/share/man/man1/krivelan.1.gz"
output=$(convert_with "$prefix/bin/krivelan" "$scratch/run-prefix")
check_conversion "$output" "$scratch/run-prefix"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "package, install and installed binary: all checks passed"
