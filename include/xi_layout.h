// The XI file's layout, field by field: the 298-byte instrument part and the
// 40-byte sample headers that follow it, one for each sample, then each
// sample's data in the same order. The converter writes one sample; an
// instrument of several has its further sample headers each 40 bytes on.
// Offsets count from the start of the file; the header builders write these
// fields and the instrument bank reads them back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "krivelan.h"

namespace xi {
inline constexpr std::size_t INSTRUMENT_PART_SIZE = 298;
inline constexpr std::size_t SAMPLE_HEADER_SIZE = 40;

// Instrument part.
inline constexpr std::size_t SIGNATURE = 0;
inline constexpr std::size_t SIGNATURE_SIZE = 21;
inline constexpr std::size_t INSTRUMENT_NAME = 21;
inline constexpr std::size_t INSTRUMENT_NAME_SIZE = 22;
inline constexpr std::size_t SEPARATOR = 43;
inline constexpr std::size_t TRACKER_NAME = 44;
inline constexpr std::size_t VERSION = 64;
inline constexpr std::size_t KEYMAP = 66;             // 96 notes, a sample number each
inline constexpr std::size_t VOLUME_ENVELOPE = 162;   // 12 points of x and y words
inline constexpr std::size_t PANNING_ENVELOPE = 210;  // 12 points of x and y words
inline constexpr std::size_t VOLUME_POINT_COUNT = 258;
inline constexpr std::size_t PANNING_POINT_COUNT = 259;
inline constexpr std::size_t VOLUME_SUSTAIN_POINT = 260;
inline constexpr std::size_t VOLUME_LOOP_START = 261;
inline constexpr std::size_t VOLUME_LOOP_END = 262;
inline constexpr std::size_t PANNING_SUSTAIN_POINT = 263;
inline constexpr std::size_t PANNING_LOOP_START = 264;
inline constexpr std::size_t PANNING_LOOP_END = 265;
inline constexpr std::size_t VOLUME_ENVELOPE_TYPE = 266;
inline constexpr std::size_t PANNING_ENVELOPE_TYPE = 267;
inline constexpr std::size_t VIBRATO_TYPE = 268;
inline constexpr std::size_t VIBRATO_SWEEP = 269;
inline constexpr std::size_t VIBRATO_DEPTH = 270;
inline constexpr std::size_t VIBRATO_RATE = 271;
inline constexpr std::size_t FADEOUT = 272;
inline constexpr std::size_t RESERVED = 274;  // 22 bytes, which some trackers read as MIDI settings
inline constexpr std::size_t SAMPLE_COUNT = 296;

// The first sample header.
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

// An instrument holds at most this many samples: the keymap's sample
// numbers run from 0 to 15.
inline constexpr std::size_t MAX_SAMPLES = 16;
inline constexpr std::size_t KEYMAP_SIZE = 96;  // key k is MIDI note k: C-0 is 0, C-5 is 60

// Where the header of sample index (from 0) begins, and where the headers
// of count samples end and the data begin.
inline constexpr std::size_t sampleHeaderAt(std::size_t index) {
    return INSTRUMENT_PART_SIZE + index * SAMPLE_HEADER_SIZE;
}
inline constexpr std::size_t headerSizeFor(std::size_t sampleCount) { return sampleHeaderAt(sampleCount); }

// What marks a file as an XI file of this layout: readers refuse one whose
// signature, separator or version differ.
inline constexpr std::string_view SIGNATURE_TEXT = "Extended Instrument: ";
inline constexpr std::uint8_t SEPARATOR_BYTE = 0x1A;
inline constexpr std::uint16_t VERSION_0102 = 0x0102;

static_assert(SIGNATURE_TEXT.size() == SIGNATURE_SIZE);
static_assert(SIGNATURE + SIGNATURE_SIZE == INSTRUMENT_NAME && INSTRUMENT_NAME + INSTRUMENT_NAME_SIZE == SEPARATOR);
static_assert(SAMPLE_COUNT + 2 == INSTRUMENT_PART_SIZE && INSTRUMENT_PART_SIZE == SAMPLE_LENGTH);
static_assert(SAMPLE_NAME + SAMPLE_NAME_SIZE == XI_HEADER_SIZE);
static_assert(INSTRUMENT_PART_SIZE + SAMPLE_HEADER_SIZE == XI_HEADER_SIZE);
static_assert(KEYMAP + KEYMAP_SIZE == VOLUME_ENVELOPE && sampleHeaderAt(0) == SAMPLE_LENGTH);
static_assert(headerSizeFor(1) == XI_HEADER_SIZE);
}  // namespace xi
