// Numbers in the fixed texts of the preparing stage ("36-bit samples cannot
// be decoded", "format 0x0040 cannot be decoded"), written without
// allocating.
#pragma once

#include <charconv>
#include <cstdint>

#include "ascii.h"
#include "krivelan.h"

namespace prepare {

// The number in the base, at least `digits` digits long (zeros ahead), upper-case letters.
template <std::size_t N>
void appendNumber(FixedText<N>& text, std::uint64_t number, int base = 10, std::size_t digits = 1) {
    char written[24];
    const auto result = std::to_chars(written, written + sizeof written, number, base);
    const auto length = static_cast<std::size_t>(result.ptr - written);
    for (std::size_t zeros = length; zeros < digits; ++zeros) text.append("0");
    for (std::size_t i = 0; i < length; ++i) {
        const char shown[1] = {ascii::upperCase(written[i])};
        text.append({shown, 1});
    }
}

}  // namespace prepare
