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
WavCheck readWavHeader(ConversionJob& job, platform::InputFile& input);

WavCheck checkRiffHeader(ConversionJob& job, platform::InputFile& input);
WavCheck checkFormat(ConversionJob& job, platform::InputFile& input);
WavCheck findDataChunk(ConversionJob& job, platform::InputFile& input);
