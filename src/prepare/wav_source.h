// A WAV file as the preparing stage reads it: the converter's own checks
// say whether the converter takes it as it is; a file they refuse is read
// as sound libraries read it (the encoding, the sample size that follows from
// the bits, the extensible header's sub-format, the data chunk found by a
// walk to the file's end), or refused for what cannot be decoded.
#pragma once

#include "platform/platform.h"
#include "prepare/source_format.h"

namespace prepare {

enum class Reading : std::uint8_t {
    OtherKind,   // not a file of this kind (the tags differ)
    Taken,       // the converter takes the file as it is
    Decodable,   // format tells how to decode it
    Undecodable, // refusal tells why it cannot be decoded
};

Reading readWavSource(platform::InputFile& input, SourceFormat& format, RefusalText& refusal);

// The message for samples of a size that cannot be decoded, such as
// "36-bit samples cannot be decoded"; kind is "" or " float".
void refuseSampleSize(RefusalText& refusal, std::uint16_t bits, std::string_view kind);

}  // namespace prepare
