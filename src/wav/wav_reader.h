// The WAV reader: decides whether a file is a mono PCM WAV file that the
// converter takes, and where its sample data lie.
//
// Two calls, so that the driver can show a file's name as soon as its tags
// match, before the chunk walk and the trim: checkRiffTags with the input at
// offset 0, then readWavHeader. On return the input's position is wherever
// the last read ended. Reads only; writes nothing to the console.
#pragma once

#include "krivelan.h"
#include "platform/platform.h"

enum class WavCheck { NotWave, Rejected, Accepted };

// Why a file holds no sample data that can be read.
inline constexpr std::string_view NO_DATA_CHUNK = "no data chunk found - drop me a mail please";

// Checks the tags "RIFF", "WAVE" and "fmt ": NotWave when one differs (the
// file is skipped without a trace), else Accepted with riffSize and fmtSize
// set. Bytes a read does not deliver count as zero, here and below.
WavCheck checkRiffTags(ConversionJob& job, platform::InputFile& input);

// The rest of the header, once checkRiffTags has accepted: the three steps
// below in order, stopping at the first that does not accept. Returns
// Accepted with job.wav complete, or Rejected with job.errorMessage set.
WavCheck readWavHeader(ConversionJob& job, platform::InputFile& input);

// Checks the file's length against riffSize + 8.
WavCheck checkFileLength(ConversionJob& job, platform::InputFile& input);
// Reads the 16 format bytes at offset 20 and checks format tag, bits and
// channels, in that order; the message of the last failing check remains.
WavCheck checkFormat(ConversionJob& job, platform::InputFile& input);
// Walks the chunks from behind the format chunk (fmtSize) while below riffSize,
// first with RIFF pad bytes, then without them. Sets dataStart and dataSize,
// the latter never more than the file holds behind dataStart. Reads chunk
// headers through blockBuffer().
WavCheck findDataChunk(ConversionJob& job, platform::InputFile& input);
// The same walk up to end instead of riffSize: whether a data chunk was found.
bool locateDataChunk(ConversionJob& job, platform::InputFile& input, std::uint64_t end);
