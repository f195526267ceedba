// Recognises samples prepared as seamless loops: the first and the
// second-to-last frame nearly equal, both clearly away from silence.
#pragma once

#include "krivelan.h"
#include "platform/platform.h"

// Reads job.wav; sets job.loopDetected and, for a loop, shortens
// job.wav.dataSize by one sample. Moves the input's read position.
void detectLoop(ConversionJob& job, platform::InputFile& input);
