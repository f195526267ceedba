// Appends the delta-coded sample data behind the XI header, in blocks of the
// one block buffer, coding each block in place.
#pragma once

#include <cstddef>

#include "krivelan.h"
#include "platform/platform.h"

// Copies job.wav.dataSize bytes from dataStart + cutBytes; silences the first
// sample when the output starts at a zero crossing (not in idiot mode, not
// for a loop).
void writeSampleData(ConversionJob& job, const Settings& settings, platform::InputFile& input,
                     platform::OutputFile& output);
void writeBlock8(ConversionJob& job, bool silenceFirst, std::size_t count, platform::InputFile& input,
                 platform::OutputFile& output);
void writeBlock16(ConversionJob& job, bool silenceFirst, std::size_t count, platform::InputFile& input,
                  platform::OutputFile& output);
