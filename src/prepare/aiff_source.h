// An AIFF or AIFC file as the preparing stage reads it: the common chunk
// (channels, frames, sample size, the rate as an 80-bit float and, in AIFC,
// the compression type) and the sound data chunk, found by a walk over the
// chunks to the file's end.
#pragma once

#include "platform/platform.h"
#include "prepare/source_format.h"
#include "prepare/wav_source.h"

namespace prepare {

Reading readAiffSource(platform::InputFile& input, SourceFormat& format, RefusalText& refusal);

// An 80-bit extended float (sign, 15-bit exponent, 64-bit mantissa with its
// integer bit), big-endian, as a rate in whole Hz: rounded to the nearest,
// and 0 for a value below 1 Hz, beyond 2^31 - 1, infinite or not a number.
std::uint32_t rateFromExtended(const std::uint8_t* bytes);

}  // namespace prepare
