// Sine tones as mono WAV files, for the tests that listen to converted
// instruments.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

#include "support/wav_builder.h"

inline constexpr int TONE_AMPLITUDE_8 = 100;
inline constexpr int TONE_AMPLITUDE_16 = 20000;

// phaseTurns 0 starts the tone at silence; 0.25 at its crest.
inline Bytes sineWav(double hertz, std::int32_t rate, int bits, std::size_t frames, double phaseTurns) {
    std::vector<int> samples;
    for (std::size_t k = 0; k < frames; ++k) {
        const double turns = hertz * static_cast<double>(k) / rate + phaseTurns;
        const double value = std::sin(2 * std::numbers::pi * turns);
        samples.push_back(bits == 8 ? 128 + static_cast<int>(std::lround(TONE_AMPLITUDE_8 * value))
                                    : static_cast<int>(std::lround(TONE_AMPLITUDE_16 * value)));
    }
    return bits == 8 ? wav8(samples, rate) : wav16(samples, rate);
}
