// What the tests of the preparing stage share: a file prepared from memory,
// its copy read through the platform's input calls, and the samples a sound
// library reads from the original, as the copy must hold them.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "little_endian.h"
#include "platform/platform.h"
#include "prepare/preparation.h"
#include "support/aiff_builder.h"
#include "support/memory_files.h"
#include "support/wav_builder.h"

// A file in memory and what the stage made of it; the copy is open while
// the outcome is Changed.
struct PreparedBytes {
    Bytes bytes;
    platform::InputFile file;
    prepare::Preparation preparation;
    platform::InputFile copy;
    prepare::Prepared outcome = prepare::Prepared::NotSound;

    explicit PreparedBytes(Bytes original) : bytes(std::move(original)) {
        openMemoryInput(file, bytes);
        outcome = prepare::prepareFile(preparation, file, copy);
    }
    PreparedBytes(const PreparedBytes&) = delete;
    PreparedBytes& operator=(const PreparedBytes&) = delete;
    ~PreparedBytes() {
        platform::closeInput(copy);
        platform::closeInput(file);
    }
};

// count bytes of input from offset on, through seekInput and readInput.
inline Bytes readInputAt(platform::InputFile& input, std::uint64_t offset, std::size_t count) {
    Bytes bytes(count + 1);  // never empty: a read of no bytes gets a buffer too
    platform::seekInput(input, offset);
    bytes.resize(platform::readInput(input, bytes.data(), count));
    return bytes;
}

// The whole input in one read (asking for a byte more than it holds).
inline Bytes readWhole(platform::InputFile& input) {
    return readInputAt(input, 0, static_cast<std::size_t>(platform::inputLength(input) + 1));
}

// A copy's samples in 16-bit steps: 8-bit ones (unsigned) times 256.
inline std::vector<int> copySamples(const Bytes& copy) {
    const std::uint16_t bits = loadU16(&copy[34]);
    const std::size_t dataBytes = loadU32(&copy[40]);
    std::vector<int> samples;
    for (std::size_t at = 44; at + bits / 8 <= 44 + dataBytes && at < copy.size(); at += bits / 8) {
        samples.push_back(bits == 8 ? (copy[at] - 128) * 256 : static_cast<std::int16_t>(loadU16(&copy[at])));
    }
    return samples;
}

// Pseudo-random bytes: samples of every integer width, A-law and µ-law.
inline Bytes noiseBytes(std::size_t count, std::uint32_t seed) {
    Bytes bytes(count);
    for (std::uint8_t& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    return bytes;
}

// Float samples of 4 or 8 bytes: mostly within full scale and a little
// beyond, among them values on a half step, the largest ones, infinities,
// not-a-number and subnormal ones.
inline Bytes floatBytes(std::size_t count, std::size_t width, bool bigEndian, std::uint32_t seed) {
    const double specials[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), 0.5 / 32768, 1.5 / 32768, -2.5 / 32768,
                               1.0, -1.0, 32767.5 / 32768, -32768.5 / 32768, 1e30, 1e-40};
    Bytes bytes;
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double value = i % 7 == 3 ? specials[(seed >> 8) % std::size(specials)] : (seed / 4294967296.0 - 0.5) * 2.2;
        const std::uint64_t word = width == 4 ? std::bit_cast<std::uint32_t>(static_cast<float>(value))
                                              : std::bit_cast<std::uint64_t>(value);
        for (std::size_t b = 0; b < width; ++b) {
            const std::size_t shift = 8 * (bigEndian ? width - 1 - b : b);
            bytes.push_back(static_cast<std::uint8_t>(word >> shift));
        }
    }
    return bytes;
}

#ifndef _WIN32
// What libsndfile reads from a file in memory: its frames through
// sf_readf_double, each frame's channels mixed to their mean, times 32768,
// rounded to the nearest (half to even) and clipped to 16 bits; a value
// that is not a number is silence. Empty with opened false when libsndfile
// does not open the file.
struct SoundReading {
    bool opened = false;
    int channels = 0;
    int sampleRate = 0;
    std::vector<int> samples;
};
SoundReading readWithLibsndfile(const Bytes& bytes);

// What libsndfile's instrument command (SFC_GET_INSTRUMENT) reads from a
// file in memory: its fields as its record holds them (the notes in a char),
// and its first loop (mode one of SF_LOOP_...). found is false when it reads
// no instrument or does not open the file.
struct SoundInstrument {
    bool found = false;
    int baseNote = 0;
    int detune = 0;
    int loopCount = 0;
    int loopMode = 0;
    std::uint32_t loopStart = 0;
    std::uint32_t loopEnd = 0;
};
SoundInstrument instrumentWithLibsndfile(const Bytes& bytes);
#endif
