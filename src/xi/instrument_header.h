// The header of an XI file that holds an instrument of several samples: the
// 298-byte instrument part, then each sample's 40-byte header in order, the
// samples' data following them in the same order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "krivelan.h"
#include "platform/platform.h"
#include "xi_layout.h"

// Writes the instrument part of an instrument of sampleCount samples (1 to
// 16): that of sample's completed header (see completeXiHeader: the
// converter's envelope, vibrato and fadeout), with the instrument name
// (cut to its 22 bytes between two characters, zero bytes behind it), the
// keymap and the count.
void writeInstrumentPart(const XiHeader& sample, std::string_view name,
                         const std::array<std::uint8_t, xi::KEYMAP_SIZE>& keymap, std::size_t sampleCount,
                         platform::OutputFile& output);

// Writes the sample header of a completed header: the next of the
// instrument's sample headers.
void writeSampleHeader(const XiHeader& sample, platform::OutputFile& output);
