// UTF-8 text, decoded under one rule everywhere a character is counted,
// shown, matched or cut: a well-formed sequence of two to four bytes is one
// character; every other byte (a stray continuation byte, a lead byte
// without its continuation bytes, an overlong form, a surrogate, a value
// beyond U+10FFFF) is a character of its own that reads as U+FFFD. Names
// on disk may hold such bytes, and this way a name counts the same in the
// report, in the wildcard match and in the XI sample name.
#pragma once

#include <cstddef>
#include <string_view>

namespace utf8 {

inline constexpr char32_t REPLACEMENT_CHARACTER = U'\uFFFD';
inline constexpr char32_t LARGEST_CODE_POINT = 0x10FFFF;

struct Character {
    char32_t codePoint;  // U+FFFD for a byte that starts no well-formed sequence
    std::size_t length;  // bytes taken: 1 to 4, always 1 when not valid
    bool valid;
};

// The first character of a non-empty text.
inline Character decode(std::string_view text) {
    const auto byteAt = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byteAt(0);
    if (lead < 0x80) return {lead, 1, true};
    const Character invalid{REPLACEMENT_CHARACTER, 1, false};
    // Lead bytes 0xC0 to 0xF7 announce sequences of 2, 3 or 4 bytes.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead < 0xC0 || lead >= 0xF8 || text.size() < length) return invalid;
    char32_t codePoint = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byteAt(i) & 0xC0u) != 0x80u) return invalid;
        codePoint = (codePoint << 6) | (byteAt(i) & 0x3Fu);
    }
    constexpr char32_t SMALLEST[5] = {0, 0, 0x80, 0x800, 0x10000};  // shorter forms are overlong
    const bool surrogate = codePoint >= 0xD800 && codePoint < 0xE000;
    if (codePoint < SMALLEST[length] || surrogate || codePoint > LARGEST_CODE_POINT) return invalid;
    return {codePoint, length, true};
}

// Writes the code point's bytes into bytes and returns how many there are.
inline std::size_t encode(char32_t codePoint, char (&bytes)[4]) {
    const auto byte = [](char32_t value) { return static_cast<char>(static_cast<unsigned char>(value)); };
    if (codePoint < 0x80) {
        bytes[0] = byte(codePoint);
        return 1;
    }
    const std::size_t length = codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
    constexpr unsigned char LEADS[5] = {0, 0, 0xC0, 0xE0, 0xF0};
    bytes[0] = byte(LEADS[length] | (codePoint >> (6 * (length - 1))));
    for (std::size_t i = 1; i < length; ++i) bytes[i] = byte(0x80 | ((codePoint >> (6 * (length - 1 - i))) & 0x3F));
    return length;
}

inline std::size_t countCharacters(std::string_view text) {
    std::size_t count = 0;
    for (; !text.empty(); ++count) text.remove_prefix(decode(text).length);
    return count;
}

// The longest start of text of at most maxBytes bytes that ends between
// two characters.
inline std::string_view cutToFit(std::string_view text, std::size_t maxBytes) {
    std::size_t length = 0;
    while (length < text.size()) {
        const std::size_t next = length + decode(text.substr(length)).length;
        if (next > maxBytes) break;
        length = next;
    }
    return text.substr(0, length);
}

}  // namespace utf8
