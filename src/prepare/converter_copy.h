// The converter's copy of a file that needs a change: a mono PCM WAV file at
// the file's own sample rate, which the converter reads like any input. No
// copy is ever made: the copy's header is built here, and its samples are
// decoded from the file block by block as the converter asks for them, at
// whatever offset, through one buffer of fixed size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "prepare/source_format.h"

namespace prepare {

inline constexpr std::size_t COPY_HEADER_SIZE = 44;

// What a copy reads from: the file, which stays open meanwhile, and its format.
struct ConverterCopy {
    platform::InputFile* file = nullptr;
    SourceFormat format;
    std::array<std::uint8_t, COPY_HEADER_SIZE> header{};
    std::uint64_t dataBytes = 0;
};

// Whether a copy of format's frames stays within the 4 GiB that a WAV file's
// sizes can count.
bool copyFits(const SourceFormat& format);

// Opens input on the copy of file's frames described by format; state must
// outlive input, and file stay open while input is read. Reads that fail on
// file end input's data where they fail, which input's readFailed tells.
void openConverterCopy(ConverterCopy& state, platform::InputFile& file, const SourceFormat& format,
                       platform::InputFile& input);

}  // namespace prepare
