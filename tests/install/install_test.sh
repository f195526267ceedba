#!/usr/bin/env bash
# Packs the build tree with cpack -G DEB, unpacks the package into a scratch
# root with dpkg-deb, and runs the installed converter on a tiny WAV file and
# krivelan-bank on the XI file it made. Also installs with cmake --install
# into a prefix. Needs no root.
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

# Runs an installed krivelan-bank on the XI file in folder: one module of
# its instrument, 336 + 9 bytes of module and pattern header, 263 + 40 of
# instrument and sample header, and the 7 sample bytes.
check_bank() {
    local binary=$1 folder=$2
    local output
    output=$(cd "$folder" && "$binary" BANK.XM '*.XI') || fail "$binary exits non-zero: $output"
    grep -q 'instrument   1: TONE.WAV$' <<<"$output" || fail "unexpected report of krivelan-bank: $output"
    expect_file "$folder/BANK.XM"
    if [ -f "$folder/BANK.XM" ]; then
        [ "$(stat -c %s "$folder/BANK.XM")" -eq $((336 + 9 + 263 + 40 + 7)) ] || fail "BANK.XM is not 655 bytes"
        [ "$(head -c 17 "$folder/BANK.XM")" = "Extended Module: " ] || fail "BANK.XM has no XM signature"
    fi
}

# The manual page of a program, as installed, formats without a warning.
check_manual() {
    local page=$1
    expect_file "$page"
    if [ -f "$page" ]; then
        local warnings
        warnings=$(gzip -dc "$page" | groff -man -Tutf8 -ww -z 2>&1) || fail "groff cannot format $page"
        [ -z "$warnings" ] || fail "manual page warnings in $page: $warnings"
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
for program in krivelan krivelan-bank; do
    [ -x "$root/usr/bin/$program" ] || fail "no executable usr/bin/$program in the package"
    check_manual "$root/usr/share/man/man1/$program.1.gz"
done

echo "== the installed binaries"
help=$("$root/usr/bin/krivelan")
grep -qF "KRIVELAN v$version" <<<"$help" || fail "help screen missing: $help"
help=$("$root/usr/bin/krivelan-bank" /?) || fail "krivelan-bank /? exits non-zero"
grep -qF "KRIVELAN-BANK v$version" <<<"$help" || fail "krivelan-bank's help screen missing: $help"
output=$(convert_with "$root/usr/bin/krivelan" "$scratch/run-deb")
check_conversion "$output" "$scratch/run-deb"
check_bank "$root/usr/bin/krivelan-bank" "$scratch/run-deb"

echo "== cmake --install"
prefix=$scratch/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 || { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
for program in krivelan krivelan-bank; do
    [ -x "$prefix/bin/$program" ] || fail "cmake --install put no bin/$program"
    expect_file "$prefix/share/man/man1/$program.1.gz"
done
output=$(convert_with "$prefix/bin/krivelan" "$scratch/run-prefix")
check_conversion "$output" "$scratch/run-prefix"
check_bank "$prefix/bin/krivelan-bank" "$scratch/run-prefix"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "package, install and installed binaries: all checks passed"
