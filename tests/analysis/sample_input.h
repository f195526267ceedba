// Sample data as the analysis sees them: raw bytes in memory behind a few
// bytes that stand in for the headers, with the WAV numbers set directly.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "krivelan.h"
#include "platform/platform.h"
#include "support/memory_files.h"
#include "support/wav_builder.h"

// Zero bytes ahead of the data: read as samples they would be loud (8-bit)
// or misaligned (16-bit), so ignoring dataStart shows. Odd on purpose.
inline constexpr std::uint64_t HEADER_BYTES = 7;

struct SampleInput {
    Bytes bytes;
    ConversionJob job;
    platform::InputFile input;

    // claimedSize: a dataSize other than the bytes given (beyond the file).
    SampleInput(int bitsPerSample, const Bytes& data, std::optional<std::int64_t> claimedSize = std::nullopt)
        : bytes(HEADER_BYTES + data.size(), 0) {
        std::copy(data.begin(), data.end(), bytes.begin() + HEADER_BYTES);
        openMemoryInput(input, bytes);
        job.wav.bitsPerSample = static_cast<std::uint16_t>(bitsPerSample);
        job.wav.blockAlign = static_cast<std::uint16_t>(bitsPerSample / 8);
        job.wav.dataStart = HEADER_BYTES;
        job.wav.dataSize = claimedSize.value_or(static_cast<std::int64_t>(data.size()));
    }
    ~SampleInput() { platform::closeInput(input); }
    SampleInput(const SampleInput&) = delete;
    SampleInput& operator=(const SampleInput&) = delete;
};

// Samples of either width: unsigned bytes for 8 bit, signed words for 16 bit.
inline Bytes samplesOf(int bitsPerSample, const std::vector<int>& values) {
    return bitsPerSample == 16 ? samples16(values) : samples8(values);
}
