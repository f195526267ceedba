#include "xi/pitch.h"

#include <cmath>

namespace {

// Semitones per unit of natural logarithm and the offset that puts the
// recorded rate on C-5. The factor is deliberately not 12 / ln 2: the
// relative note and finetune of every XI file depend on these exact values,
// which the pitch tests pin.
constexpr double SEMITONES_PER_LOG = 17.31211;
constexpr double PITCH_OFFSET = -0.854;
constexpr double FINETUNE_STEPS = 128.0;
constexpr long FINETUNE_OFFSET = 64;
constexpr long NOTE_OFFSET = 167;

// Both fields take the low 8 bits of their result: no clamping, so rates
// far outside the usual span wrap.
std::int8_t lowByte(long value) { return static_cast<std::int8_t>(static_cast<std::uint8_t>(value & 0xFF)); }

}  // namespace

Pitch pitchFromRate(std::int32_t sampleRate, double semitoneShift) {
    if (sampleRate < 1) return {};
    // Double precision matters: single precision moves x across a rounding
    // or truncation boundary for many ordinary rates. A shift of 0 leaves x
    // exactly as it is.
    const double x = SEMITONES_PER_LOG * std::log(static_cast<double>(sampleRate)) + PITCH_OFFSET + semitoneShift;
    const double whole = std::trunc(x);
    // std::lround rounds halves away from zero. A fraction that rounds to 128
    // gives +64 and stays with its note; it is not folded into the next one.
    const long fine = std::lround((x - whole) * FINETUNE_STEPS) - FINETUNE_OFFSET;
    return {lowByte(fine), lowByte(static_cast<long>(whole) - NOTE_OFFSET)};
}
