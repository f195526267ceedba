// The 338-byte XI header: a 298-byte instrument part and one 40-byte
// sample header, built in memory and written in one piece. The instrument
// name, the keymap, the panning envelope, vibrato and the reserved bytes
// stay zero in every file.
#pragma once

#include "krivelan.h"
#include "platform/platform.h"
#include "xi_layout.h"

// Fills job.xiHeader from foundName, wav and loopDetected, all but the
// sample length and the volume envelope. Needs a sample rate of 1 or more.
void buildXiHeader(ConversionJob& job);
// Completes the header, shortens job.wav.dataSize by job.cutBytes and stores
// it as the sample length.
void completeXiHeader(ConversionJob& job);
// Completes the header and writes the 338 bytes to the empty output.
void finishXiHeader(ConversionJob& job, platform::OutputFile& output);
