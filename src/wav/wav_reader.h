// The WAV reader: decides whether a file is a mono PCM WAV file that the
// converter takes, and where its sample data lie.
//
// On entry the input stands at offset 0; on return its position is wherever
// the last read ended. Reads only. Writes the name line to the console once
// the three tags have matched, then sets the colour to light red.
#pragma once

#include "krivelan.h"
#include "platform/platform.h"

enum class WavCheck { NotWave, Rejected, Accepted };

// Sets job.wav (complete after Accepted) or job.errorMessage (after Rejected).
// Runs the three steps below in order and stops at the first that does not
// accept. Bytes a read does not deliver count as zero.
WavCheck readWavHeader(ConversionJob& job, platform::InputFile& input);

// Checks the tags "RIFF", "WAVE" and "fmt " (NotWave without a trace), writes
// the name line of job.foundName, turns the colour light red and checks the
// file's length against riffSize + 8. Sets riffSize and fmtSize.
WavCheck checkRiffHeader(ConversionJob& job, platform::InputFile& input);
// Reads the 16 format bytes at offset 20 and checks format tag, bits and
// channels, in that order; the message of the last failing check remains.
WavCheck checkFormat(ConversionJob& job, platform::InputFile& input);
// Walks the chunks from behind the format chunk (fmtSize) while below riffSize,
// first with RIFF pad bytes, then without them. Sets dataStart and dataSize,
// the latter never more than the file holds behind dataStart. Reads chunk
// headers through blockBuffer().
WavCheck findDataChunk(ConversionJob& job, platform::InputFile& input);
