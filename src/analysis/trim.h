// Where the XI sample begins: the first sample that reaches the trigger
// level, moved back to the nearest zero crossing before it.
#pragma once

#include <cstdint>

#include "krivelan.h"
#include "platform/platform.h"

// Reads job.wav, job.loopDetected and the settings; sets maxAmplitude,
// triggerIndex, crossingFound, cutSamples and cutBytes. Returns false when
// no sample reached the trigger level (nothing is to be written for the
// file); maxAmplitude then holds the highest amplitude of the data.
bool findSampleStart(ConversionJob& job, const Settings& settings, platform::InputFile& input);

bool scanForTrigger(ConversionJob& job, const Settings& settings, platform::InputFile& input);
void findZeroCrossing(ConversionJob& job, platform::InputFile& input);

// One sample given as its raw value: the unsigned byte for 8-bit data, the
// signed word for 16-bit data.
std::uint16_t sampleAmplitude(std::int32_t sample, int bitsPerSample);
// The highest amplitude a sample of that width can have.
std::uint16_t fullScale(int bitsPerSample);
int signClass(std::int32_t sample, int bitsPerSample);
