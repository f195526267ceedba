"""WAV and AIFF files that the converter refuses, written by libsndfile
(through python3-soundfile), and what libsndfile reads back from each: the
mean of its channels in 16-bit steps, rounded half to even, clipped to 16
bits.

Reads a JSON list of cases from stdin, each {name, container ("WAV",
"WAVEX", "AIFF", or "AIFC": libsndfile writes an AIFC file where the
subtype or the byte order needs one), subtype (libsndfile's: "PCM_24",
"ALAW", ...), channels, rate, frames, endian (optional: "LITTLE" for
AIFC's sowt), edit (optional)}, and writes NAME.wav (NAME.aiff, NAME.aifc)
and, for a file libsndfile reads, NAME.ref (the reference as little-endian
16-bit words) into the folder given as its argument. An edit changes the
written WAV file's bytes:
  riff_counts_8_more     the RIFF length counts 8 bytes that the file does not hold
  appended               5 bytes behind what the RIFF length counts
  pad_byte_not_counted   the RIFF length leaves out the data's pad byte
  block_align_32         24-bit samples announced in 32-bit frames
  data_renamed           the data chunk's id in capitals
  truncated              7 bytes cut off the end, which the lengths still count
  odd_chunk_padded       a 3-byte chunk behind the format chunk, and its pad byte
  odd_chunk_unpadded     a 3-byte chunk behind the format chunk, without its pad byte;
                         libsndfile finds no data chunk behind it, so the reference is
                         its reading of the file before the edit
"""
import json
import struct
import sys
import zlib

import numpy
import soundfile


def signal(case):
    """Noise over the whole range, different in every channel, behind a few
    frames at full scale; floats also go beyond it, so that the mix is clipped."""
    rng = numpy.random.default_rng(zlib.crc32(case["name"].encode()))
    data = rng.uniform(-1.0, 1.0, (case["frames"], case["channels"]))
    data[0] = 1.0
    data[1] = -1.0
    data[2] = [(-1.0) ** channel for channel in range(case["channels"])]
    if case["subtype"] in ("FLOAT", "DOUBLE"):
        data[3] = 1.5
        data[4] = -2.0
    return data


def edit(path, change):
    with open(path, "rb") as file:
        data = bytearray(file.read())
    riff = struct.unpack_from("<I", data, 4)[0]
    if change == "riff_counts_8_more":
        struct.pack_into("<I", data, 4, riff + 8)
    elif change == "appended":
        data += b"\x01\x02\x03\x04\x05"
    elif change == "pad_byte_not_counted":
        assert len(data) % 2 == 0 and riff == len(data) - 8
        struct.pack_into("<I", data, 4, riff - 1)
    elif change == "block_align_32":
        channels = struct.unpack_from("<H", data, 22)[0]
        struct.pack_into("<H", data, 32, 4 * channels)
    elif change == "truncated":
        del data[-7:]
    elif change in ("odd_chunk_padded", "odd_chunk_unpadded"):
        behind_format = 20 + struct.unpack_from("<I", data, 16)[0]
        chunk = b"junk" + struct.pack("<I", 3) + b"abc" + (b"\0" if change == "odd_chunk_padded" else b"")
        data[behind_format:behind_format] = chunk
        struct.pack_into("<I", data, 4, riff + len(chunk))
    elif change == "data_renamed":
        at = data.index(b"data", 36)
        data[at:at + 4] = b"DATA"
    else:
        raise ValueError(f"no edit {change}")
    with open(path, "wb") as file:
        file.write(data)


# Each container's libsndfile format and file name extension.
CONTAINERS = {"WAV": ("WAV", "wav"), "WAVEX": ("WAVEX", "wav"), "AIFF": ("AIFF", "aiff"), "AIFC": ("AIFF", "aifc")}


def reference(path):
    samples, _ = soundfile.read(path, dtype="float64", always_2d=True)
    mean = numpy.rint(samples.mean(axis=1) * 32768)
    return numpy.clip(mean, -32768, 32767).astype("<i2").tobytes()


def main():
    folder = sys.argv[1]
    for case in json.load(sys.stdin):
        container, extension = CONTAINERS[case["container"]]
        path = f"{folder}/{case['name']}.{extension}"
        data = signal(case)
        soundfile.write(path, data, case["rate"], subtype=case["subtype"], format=container,
                        endian=case.get("endian", "FILE"))
        expected = reference(path) if case.get("edit") == "odd_chunk_unpadded" else None
        if case.get("edit"):
            edit(path, case["edit"])
        try:
            expected = expected or reference(path)
        except soundfile.LibsndfileError:
            continue
        with open(f"{folder}/{case['name']}.ref", "wb") as file:
            file.write(expected)


main()
