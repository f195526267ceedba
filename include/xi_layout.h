// The XI file's layout, field by field: the 298-byte instrument part and the
// one 40-byte sample header that follows it. Offsets count from the start of
// the file; the header builder writes these fields and the instrument bank
// reads them back.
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
}  // namespace xi
