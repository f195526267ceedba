// Wraps one XI instrument into the smallest XM module that plays it: one
// channel, one pattern, the note C-5 of instrument 1 on the first row. The
// modules name FastTracker 2 in their tracker field, as FastTracker 2 saves
// them, and play at its mix levels.
#pragma once

#include <cstdint>
#include <vector>

#include "support/wav_builder.h"

// Fails the calling test when the XI file is shorter than its header says.
// rows sets how long the module plays: 6 ticks at 125 BPM, 0.12 s per row.
// key is the note played, as a MIDI note (60 is C-5, 0 to 95 as XM holds them).
Bytes xmModuleFromXi(const Bytes& xi, std::uint16_t rows, std::uint8_t key = 60);

// An XM pattern of rows rows (1 to 256) of channels channels, its header
// included, that plays the key (C-5 unless told) of instrument (from 1) on
// the first channel of its first row.
Bytes xmPatternPlaying(std::uint8_t instrument, std::uint16_t rows, std::uint16_t channels, std::uint8_t key = 60);

// The smallest module that plays an XI instrument of any number of samples
// (its keymap saying which sample each key plays): one channel, one pattern
// that plays the keys (MIDI notes, C-5 = 60, as the keymap counts them) one
// after the other, each from its first row for rowsPerKey rows.
Bytes xmModulePlayingKeys(const Bytes& xi, const std::vector<int>& keys, std::uint16_t rowsPerKey);

inline constexpr double XM_SECONDS_PER_ROW = 0.12;
