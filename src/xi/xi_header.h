// The 338-byte XI header: a 298-byte instrument part and one 40-byte
// sample header, built in memory and written in one piece.
#pragma once

#include <cstddef>

#include "krivelan.h"
#include "platform/platform.h"

namespace xi {
inline constexpr std::size_t INSTRUMENT_PART_SIZE = 298;
inline constexpr std::size_t SAMPLE_HEADER_SIZE = 40;
// Instrument part. The fields not named here stay zero in every file:
// instrument name, note-to-sample map, panning envelope, vibrato, reserved.
inline constexpr std::size_t SIGNATURE = 0;
inline constexpr std::size_t SEPARATOR = 43;
inline constexpr std::size_t TRACKER_NAME = 44;
inline constexpr std::size_t VERSION = 64;
inline constexpr std::size_t VOLUME_ENVELOPE = 162;
inline constexpr std::size_t VOLUME_POINT_COUNT = 258;
inline constexpr std::size_t VOLUME_ENVELOPE_TYPE = 266;
inline constexpr std::size_t FADEOUT = 272;
inline constexpr std::size_t SAMPLE_COUNT = 296;
// The one sample header.
inline constexpr std::size_t SAMPLE_LENGTH = 298;
inline constexpr std::size_t LOOP_START = 302;
inline constexpr std::size_t LOOP_LENGTH = 306;
inline constexpr std::size_t VOLUME = 310;
inline constexpr std::size_t FINETUNE = 311;
inline constexpr std::size_t SAMPLE_TYPE = 312;
inline constexpr std::size_t PANNING = 313;
inline constexpr std::size_t RELATIVE_NOTE = 314;
inline constexpr std::size_t SAMPLE_RESERVED = 315;
inline constexpr std::size_t SAMPLE_NAME = 316;
inline constexpr std::size_t SAMPLE_NAME_SIZE = 22;
static_assert(SAMPLE_COUNT + 2 == INSTRUMENT_PART_SIZE);
static_assert(SAMPLE_NAME + SAMPLE_NAME_SIZE == XI_HEADER_SIZE);
static_assert(INSTRUMENT_PART_SIZE + SAMPLE_HEADER_SIZE == XI_HEADER_SIZE);
}  // namespace xi

// Fills job.xiHeader from foundName, wav and loopDetected, all but the
// sample length and the volume envelope. Needs a sample rate of 1 or more.
void buildXiHeader(ConversionJob& job);
// Completes the header, shortens job.wav.dataSize by job.cutBytes, stores it
// as the sample length and writes the 338 bytes to the empty output.
void finishXiHeader(ConversionJob& job, platform::OutputFile& output);
