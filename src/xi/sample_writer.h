// Appends the delta-coded sample data behind the XI header: each piece is
// coded straight from the input's read-ahead buffer into the output's
// write-behind buffer, so that the data cross memory once on their way.
#pragma once

#include "krivelan.h"
#include "platform/platform.h"

// Copies job.wav.dataSize bytes from dataStart + cutBytes; silences the first
// sample when the output starts at a zero crossing (not in idiot mode, not
// for a loop).
void writeSampleData(const ConversionJob& job, const Settings& settings, platform::InputFile& input,
                     platform::OutputFile& output);
