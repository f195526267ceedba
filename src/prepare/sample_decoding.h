// Sample frames of a file that needs a change, turned into the samples of
// the converter's copy. Each sample is taken to 16-bit full scale as sound
// libraries read it (integers scaled, floats times 32768, A-law and µ-law
// through their G.711 expansions); the channels of a frame are mixed to
// their mean, rounded to the nearest value, half to even so that a mix of
// two channels gains no offset, and clipped. No dither, no resampling. Kept
// 8-bit samples (see keepsSamples) stay 8-bit, unsigned as WAV stores them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "prepare/source_format.h"

namespace prepare {

// Decodes whole frames from raw into copy, copySampleBytes(format) bytes a
// frame, little-endian. The format's encoding and sample size must be ones
// that canDecode accepts.
void decodeFrames(const SourceFormat& format, const std::uint8_t* raw, std::size_t frames, std::uint8_t* copy);

// Whether decodeFrames reads samples of that encoding and size.
bool canDecode(Encoding encoding, std::uint16_t sampleBytes);

// A value in 16-bit steps as the copy holds it: rounded half to even and
// clipped; one that is not a number (a float file can hold one) is silence.
std::int16_t toSixteenBits(double value);

}  // namespace prepare
