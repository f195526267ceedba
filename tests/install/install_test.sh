#!/usr/bin/env bash
# Packs the build tree with cpack -G DEB, unpacks the package into a scratch
# root with dpkg-deb, and runs the installed converter on a tiny WAV file,
# krivelan-bank on the XI file it made, and krivelan-pack on a stereo WAV
# file; the package holds the licence as Debian keeps one. Also installs
# with cmake --install into a prefix. Needs no root.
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

# The bytes of little-endian words of 16 and 32 bits.
le16() { for value; do printf '\\x%02x\\x%02x' $((value & 255)) $(((value >> 8) & 255)); done; }
le32() { le16 $(($1 & 65535)) $((($1 >> 16) & 65535)); }

# 16-bit PCM at 8000 Hz: the channel count, then the samples, frame by frame.
wav16() {
    local channels=$1
    shift
    local bytes=$((2 * $#))
    printf 'RIFF'; printf "$(le32 $((36 + bytes)))"; printf 'WAVEfmt '; printf "$(le32 16)"
    printf "$(le16 1 "$channels")$(le32 8000)$(le32 $((16000 * channels)))$(le16 $((2 * channels)) 16)"
    printf 'data'; printf "$(le32 "$bytes")"; printf "$(le16 "$@")"
}

# A mono tone, and a stereo one whose channels lie the same distances above
# and below it, so that their mean is the mono tone exactly.
mono_tone() { wav16 1 0 0 16000 30000 16000 0 -16000 -30000; }
stereo_tone() {
    wav16 2 0 0 100 -100 14000 18000 32000 28000 21000 11000 -7 7 0 -32000 -28000 -32000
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

# Runs an installed krivelan-pack on the stereo tone in a fresh folder
# beside one where the installed krivelan converts the mono tone: the same
# line, the change row below it, and the same XI file byte for byte.
check_pack() {
    local pack=$1 converter=$2 folder=$3
    mkdir -p "$folder/mono" "$folder/stereo"
    mono_tone >"$folder/mono/tone.wav"
    stereo_tone >"$folder/stereo/tone.wav"
    local reference output
    reference=$(cd "$folder/mono" && "$converter" '*.wav')
    output=$(cd "$folder/stereo" && "$pack" '*.wav') || fail "$pack exits non-zero: $output"
    local line
    line=$(grep 'TONE.WAV' <<<"$reference")
    grep -q '16 bit .* cutted samples: ' <<<"$line" || fail "unexpected report of the mono tone: $reference"
    [ "$(grep -A 1 -F "$line" <<<"$output")" = "$line"$'\n'"$(printf '%23s' '')stereo: mixed to mono 16-bit" ] ||
        fail "krivelan-pack's report is not the converter's line and the change row: $output"
    cmp "$folder/mono/TONE.XI" "$folder/stereo/TONE.XI" || fail "krivelan-pack's TONE.XI is not the converter's"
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
description=$(dpkg-deb --field "$deb" Description)
for program in krivelan-bank krivelan-pack; do
    grep -qw "$program" <<<"$description" || fail "the description does not name $program"
done

echo "== dpkg-deb -x into a scratch root"
root=$scratch/root
dpkg-deb -x "$deb" "$root"
for program in krivelan krivelan-bank krivelan-pack; do
    [ -x "$root/usr/bin/$program" ] || fail "no executable usr/bin/$program in the package"
    check_manual "$root/usr/share/man/man1/$program.1.gz"
done
copyright=$root/usr/share/doc/krivelan/copyright
expect_file "$copyright"
if [ -f "$copyright" ]; then
    grep -qx "License: Expat" "$copyright" || fail "the copyright file names no MIT (Expat) licence"
    grep -qx " Permission is hereby granted, free of charge, to any person obtaining a copy" "$copyright" ||
        fail "the copyright file holds no licence text"
fi

echo "== the installed binaries"
help=$("$root/usr/bin/krivelan")
grep -qF "KRIVELAN v$version" <<<"$help" || fail "help screen missing: $help"
help=$("$root/usr/bin/krivelan-bank" /?) || fail "krivelan-bank /? exits non-zero"
grep -qF "KRIVELAN-BANK v$version" <<<"$help" || fail "krivelan-bank's help screen missing: $help"
output=$(convert_with "$root/usr/bin/krivelan" "$scratch/run-deb")
check_conversion "$output" "$scratch/run-deb"
check_bank "$root/usr/bin/krivelan-bank" "$scratch/run-deb"
# The version stands below the two empty lines every run starts with.
[ "$("$root/usr/bin/krivelan-pack" --version | grep -v '^$')" = "krivelan-pack $version" ] || fail "krivelan-pack --version"
check_pack "$root/usr/bin/krivelan-pack" "$root/usr/bin/krivelan" "$scratch/pack-deb"

echo "== cmake --install"
prefix=$scratch/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 || { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
for program in krivelan krivelan-bank krivelan-pack; do
    [ -x "$prefix/bin/$program" ] || fail "cmake --install put no bin/$program"
    expect_file "$prefix/share/man/man1/$program.1.gz"
done
expect_file "$prefix/share/doc/krivelan/copyright"
output=$(convert_with "$prefix/bin/krivelan" "$scratch/run-prefix")
check_conversion "$output" "$scratch/run-prefix"
check_bank "$prefix/bin/krivelan-bank" "$scratch/run-prefix"
check_pack "$prefix/bin/krivelan-pack" "$prefix/bin/krivelan" "$scratch/pack-prefix"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "package, install and installed binaries: all checks passed"
