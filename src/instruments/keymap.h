// The keymap of an instrument of several samples: which sample each of the
// 96 keys plays.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "xi_layout.h"

namespace instruments {

// A sample number (from 0) for each key, key k being MIDI note k.
using Keymap = std::array<std::uint8_t, xi::KEYMAP_SIZE>;

// Each key gets the sample whose root (a MIDI note) is nearest; halfway
// between two roots, the upper one; of samples with the same root, the
// first. roots holds 1 to 16 of them, in any order.
Keymap keymapFor(std::span<const std::uint8_t> roots);

}  // namespace instruments
