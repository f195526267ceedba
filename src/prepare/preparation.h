// The preparing stage: a file that the converter refuses for its channels,
// its bits, its compression, the extensible header or a wrong length in its
// header, or an AIFF or AIFC file, is presented to the converter as the mono
// PCM WAV file it takes (see converter_copy.h), decoded as the converter
// reads it. Reads only; writes nothing to the console.
#pragma once

#include "platform/platform.h"
#include "prepare/change_text.h"
#include "prepare/converter_copy.h"
#include "prepare/source_format.h"

namespace prepare {

enum class Prepared : std::uint8_t {
    NotSound,  // neither a WAV file with its format chunk first nor an AIFF or AIFC file: skipped
    AsIs,      // a WAV file the converter takes or refuses as it is
    Changed,   // the converter's copy is open; change says what was changed
    Refused,   // refusal says what cannot be decoded
};

// One file's preparation, reused from file to file.
struct Preparation {
    SourceFormat format;
    RefusalText refusal;
    ChangeText change;
    ConverterCopy copy;
};

// Reads file's header and, for a file that needs a change, opens copy on
// the converter's copy of it; file must stay open while copy is read.
Prepared prepareFile(Preparation& preparation, platform::InputFile& file, platform::InputFile& copy);

// The sample frames of a file prepared AsIs or Changed, as the converter
// reads them: those of its data chunk, or of its copy; 0 for any other.
std::uint64_t dataFrames(const Preparation& preparation, Prepared prepared, platform::InputFile& file);

}  // namespace prepare
