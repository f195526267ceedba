#include "analysis/loop.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "little_endian.h"

namespace {

// One frame as a 16-bit holder: its first byte low, its second high, and
// any further bytes ignored, so a frame of any length reads only two bytes.
// Bytes the file does not deliver stay 0.
std::uint16_t readFrameHolder(platform::InputFile& input, std::uint64_t offset, std::uint16_t frameBytes) {
    std::array<std::uint8_t, 2> holder{};
    platform::seekInput(input, offset);
    platform::readInput(input, holder.data(), std::min<std::size_t>(frameBytes, holder.size()));
    return loadU16(holder.data());
}

// Nearly equal (within 10 % of full scale) and both clearly away from
// silence (at least 6 % of full scale), in whole numbers.
bool looksLikeLoop8(std::int32_t first, std::int32_t secondToLast) {
    return std::abs(first - secondToLast) <= 12 && std::abs(first - 128) >= 8 && std::abs(secondToLast - 128) >= 8;
}

bool looksLikeLoop16(std::int32_t first, std::int32_t secondToLast) {
    return std::abs(first - secondToLast) <= 3276 && std::abs(first) >= 1967 && std::abs(secondToLast) >= 1967;
}

}  // namespace

void detectLoop(ConversionJob& job, platform::InputFile& input) {
    job.loopDetected = false;
    WavInfo& wav = job.wav;
    const std::uint64_t twoFrames = 2 * static_cast<std::uint64_t>(wav.blockAlign);
    // Data of fewer than two frames have no second-to-last frame of their own.
    // A frame counts as one sample at least, so blockAlign 0 makes no loop of one sample.
    const std::uint64_t twoSamples = wav.bitsPerSample == 16 ? 4 : 2;
    if (wav.dataSize <= 0 || static_cast<std::uint64_t>(wav.dataSize) < std::max(twoFrames, twoSamples)) return;
    const std::uint16_t first = readFrameHolder(input, wav.dataStart, wav.blockAlign);
    const std::uint16_t secondToLast =
        readFrameHolder(input, wav.dataStart + static_cast<std::uint64_t>(wav.dataSize) - twoFrames, wav.blockAlign);
    const bool sixteenBit = wav.bitsPerSample == 16;
    const bool loop = sixteenBit
                          ? looksLikeLoop16(static_cast<std::int16_t>(first), static_cast<std::int16_t>(secondToLast))
                          : looksLikeLoop8(first, secondToLast);
    if (!loop) return;
    // The last frame goes: one sample, whatever the frame length claims.
    wav.dataSize -= sixteenBit ? 2 : 1;
    job.loopDetected = true;
}
