// The XM module's layout as the bank writes it, field by field: the module
// header with its order table, one pattern header, and for each instrument
// its header and its one sample header. Offsets count from the start of
// each part; every integer is little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace xm {

// Module header: 60 bytes, then a part whose size field (at 60) counts
// from that field on and ends with the 256-entry order table.
inline constexpr std::size_t ID_TEXT = 0;
inline constexpr std::size_t ID_TEXT_SIZE = 17;
inline constexpr std::size_t MODULE_NAME = 17;
inline constexpr std::size_t MODULE_NAME_SIZE = 20;
inline constexpr std::size_t SEPARATOR = 37;
inline constexpr std::size_t TRACKER_NAME = 38;
inline constexpr std::size_t TRACKER_NAME_SIZE = 20;
inline constexpr std::size_t VERSION = 58;
inline constexpr std::size_t HEADER_SIZE = 60;
inline constexpr std::size_t SONG_LENGTH = 64;
inline constexpr std::size_t RESTART_POSITION = 66;
inline constexpr std::size_t CHANNEL_COUNT = 68;
inline constexpr std::size_t PATTERN_COUNT = 70;
inline constexpr std::size_t INSTRUMENT_COUNT = 72;
inline constexpr std::size_t FLAGS = 74;          // bit 0: linear frequency table
inline constexpr std::size_t DEFAULT_SPEED = 76;  // ticks per row
inline constexpr std::size_t DEFAULT_BPM = 78;
inline constexpr std::size_t ORDER_TABLE = 80;
inline constexpr std::size_t ORDER_TABLE_SIZE = 256;
inline constexpr std::size_t MODULE_HEADER_SIZE = 336;

// Pattern header, 9 bytes; the packed cells follow it.
inline constexpr std::size_t PATTERN_HEADER_LENGTH = 0;
inline constexpr std::size_t PACKING_TYPE = 4;
inline constexpr std::size_t ROW_COUNT = 5;
inline constexpr std::size_t PACKED_DATA_SIZE = 7;
inline constexpr std::size_t PATTERN_HEADER_SIZE = 9;

// Instrument header, 263 bytes. From the keymap on it holds the fields of
// an XI file's instrument part from its keymap on, in the same order.
inline constexpr std::size_t INSTRUMENT_HEADER_LENGTH = 0;
inline constexpr std::size_t INSTRUMENT_NAME = 4;
inline constexpr std::size_t INSTRUMENT_NAME_SIZE = 22;
inline constexpr std::size_t INSTRUMENT_TYPE = 26;
inline constexpr std::size_t SAMPLE_COUNT = 27;
inline constexpr std::size_t SAMPLE_HEADER_LENGTH = 29;
inline constexpr std::size_t KEYMAP = 33;
inline constexpr std::size_t VOLUME_ENVELOPE = 129;
inline constexpr std::size_t PANNING_ENVELOPE = 177;
inline constexpr std::size_t VOLUME_POINT_COUNT = 225;
inline constexpr std::size_t PANNING_POINT_COUNT = 226;
inline constexpr std::size_t VOLUME_SUSTAIN_POINT = 227;
inline constexpr std::size_t VOLUME_LOOP_START = 228;
inline constexpr std::size_t VOLUME_LOOP_END = 229;
inline constexpr std::size_t PANNING_SUSTAIN_POINT = 230;
inline constexpr std::size_t PANNING_LOOP_START = 231;
inline constexpr std::size_t PANNING_LOOP_END = 232;
inline constexpr std::size_t VOLUME_ENVELOPE_TYPE = 233;
inline constexpr std::size_t PANNING_ENVELOPE_TYPE = 234;
inline constexpr std::size_t VIBRATO_TYPE = 235;
inline constexpr std::size_t VIBRATO_SWEEP = 236;
inline constexpr std::size_t VIBRATO_DEPTH = 237;
inline constexpr std::size_t VIBRATO_RATE = 238;
inline constexpr std::size_t FADEOUT = 239;
inline constexpr std::size_t RESERVED = 241;
inline constexpr std::size_t INSTRUMENT_HEADER_SIZE = 263;

// Sample header, 40 bytes, the same as an XI file's; the data of all the
// instrument's samples follow its sample headers.
inline constexpr std::size_t SAMPLE_LENGTH = 0;
inline constexpr std::size_t LOOP_START = 4;
inline constexpr std::size_t LOOP_LENGTH = 8;
inline constexpr std::size_t VOLUME = 12;
inline constexpr std::size_t FINETUNE = 13;
inline constexpr std::size_t SAMPLE_TYPE = 14;
inline constexpr std::size_t PANNING = 15;
inline constexpr std::size_t RELATIVE_NOTE = 16;
inline constexpr std::size_t SAMPLE_RESERVED = 17;
inline constexpr std::size_t SAMPLE_NAME = 18;
inline constexpr std::size_t SAMPLE_NAME_SIZE = 22;
inline constexpr std::size_t SAMPLE_HEADER_SIZE = 40;

inline constexpr std::string_view ID_TEXT_CHARACTERS = "Extended Module: ";
inline constexpr std::uint8_t SEPARATOR_BYTE = 0x1A;
inline constexpr std::uint16_t VERSION_0104 = 0x0104;
inline constexpr std::uint16_t LINEAR_FREQUENCIES = 1;
// A module holds at most this many instruments.
inline constexpr std::size_t MAX_INSTRUMENTS = 128;

static_assert(ID_TEXT_CHARACTERS.size() == ID_TEXT_SIZE && ID_TEXT + ID_TEXT_SIZE == MODULE_NAME);
static_assert(MODULE_NAME + MODULE_NAME_SIZE == SEPARATOR && TRACKER_NAME + TRACKER_NAME_SIZE == VERSION);
static_assert(ORDER_TABLE + ORDER_TABLE_SIZE == MODULE_HEADER_SIZE);
static_assert(PACKED_DATA_SIZE + 2 == PATTERN_HEADER_SIZE);
static_assert(INSTRUMENT_NAME + INSTRUMENT_NAME_SIZE == INSTRUMENT_TYPE && SAMPLE_COUNT + 2 == SAMPLE_HEADER_LENGTH);
static_assert(RESERVED + 22 == INSTRUMENT_HEADER_SIZE);
static_assert(SAMPLE_NAME + SAMPLE_NAME_SIZE == SAMPLE_HEADER_SIZE);

}  // namespace xm
