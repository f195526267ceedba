// UTF-16 code units, as the Windows API takes text: one unit for a character
// of the basic plane, a surrogate pair for the others.
#pragma once

#include <cstddef>

namespace utf16 {

inline bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
inline bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

inline std::size_t encode(char32_t codePoint, char16_t (&units)[2]) {
    if (codePoint < 0x10000) {
        units[0] = static_cast<char16_t>(codePoint);
        return 1;
    }
    units[0] = static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
    units[1] = static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
    return 2;
}

inline char32_t combine(char16_t high, char16_t low) {
    return 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
}

}  // namespace utf16
