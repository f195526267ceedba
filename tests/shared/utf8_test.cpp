#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "utf8.h"

namespace {

struct Decoding {
    const char* what;
    std::string_view bytes;
    char32_t codePoint;  // of the first character
    std::size_t length;
    bool valid;
};

constexpr char32_t BAD = utf8::REPLACEMENT_CHARACTER;

const Decoding DECODINGS[] = {
    {"ASCII", "A", U'A', 1, true},
    {"NUL", std::string_view("\0", 1), 0, 1, true},
    {"two bytes", "\xC3\xA9", U'é', 2, true},
    {"three bytes", "\xE2\x94\x80", U'─', 3, true},
    {"four bytes", "\xF0\x9F\x8E\xB9", 0x1F3B9, 4, true},
    // Each length's first and last code point, where the length changes.
    {"last one-byte character", "\x7F", 0x7F, 1, true},
    {"smallest two-byte form", "\xC2\x80", 0x80, 2, true},
    {"last two-byte character", "\xDF\xBF", 0x7FF, 2, true},
    {"first three-byte character", "\xE0\xA0\x80", 0x800, 3, true},
    {"last three-byte character", "\xEF\xBF\xBF", 0xFFFF, 3, true},
    {"first four-byte character", "\xF0\x90\x80\x80", 0x10000, 4, true},
    {"the largest code point", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
    {"U+FFFD itself", "\xEF\xBF\xBD", BAD, 3, true},
    {"first past the surrogates", "\xEE\x80\x80", 0xE000, 3, true},
    {"beyond the largest code point", "\xF4\x90\x80\x80", BAD, 1, false},
    {"overlong two-byte slash", "\xC0\xAF", BAD, 1, false},
    {"overlong two-byte", "\xC1\xBF", BAD, 1, false},
    {"overlong three-byte", "\xE0\x80\xAF", BAD, 1, false},
    {"overlong four-byte", "\xF0\x80\x80\xAF", BAD, 1, false},
    {"high surrogate", "\xED\xA0\x80", BAD, 1, false},
    {"low surrogate", "\xED\xBF\xBF", BAD, 1, false},
    {"two-byte cut short", "\xC3", BAD, 1, false},
    {"three-byte cut short", "\xE2\x94", BAD, 1, false},
    {"four-byte cut short", "\xF0\x9F\x8E", BAD, 1, false},
    {"lead byte before ASCII", "\xC3(", BAD, 1, false},
    {"lone continuation byte", "\x80", BAD, 1, false},
    {"last continuation byte", "\xBF\xBF", BAD, 1, false},
    {"five-byte lead", "\xF8\x88\x80\x80\x80", BAD, 1, false},
    {"FE and FF", "\xFE\xFF", BAD, 1, false},
};

TEST(Utf8, DecodesOneCharacterUnderOneRule) {
    for (const Decoding& row : DECODINGS) {
        SCOPED_TRACE(row.what);
        const utf8::Character character = utf8::decode(row.bytes);
        EXPECT_EQ(character.codePoint, row.codePoint);
        EXPECT_EQ(character.length, row.length);
        EXPECT_EQ(character.valid, row.valid);
        if (!row.valid) continue;
        char bytes[4];
        const std::size_t length = utf8::encode(row.codePoint, bytes);
        EXPECT_EQ(std::string_view(bytes, length), row.bytes.substr(0, row.length)) << "encoded back exactly";
    }
}

struct Text {
    std::string_view bytes;
    std::size_t characters;
    std::size_t cutAt4;  // bytes of the longest start of at most 4 bytes
};

// Whatever follows an invalid byte is read afresh, so it counts on its own.
const Text TEXTS[] = {
    {"", 0, 0},
    {"ABCDE", 5, 4},
    {"\xC3\xA9\x80", 2, 3},                 // é and a stray continuation byte
    {"A\xF0\x9F\x8E\xB9", 2, 1},            // the four-byte character does not fit behind A
    {"\xF0\x9F\x8E\xB9Z", 2, 4},
    {"AB\xE2\x94\x80", 3, 2},
    {"\xE2\x94\xE2\x94\x80", 3, 2},         // a cut-short sequence is two characters of one byte
    {"\xED\xA0\x80\xED\xB0\x80", 6, 4},     // a surrogate pair in UTF-8 is six invalid bytes
    {"\x80\x80\x80\x80\x80", 5, 4},
};

TEST(Utf8, CountsAndCutsAtCharacterBoundaries) {
    for (const Text& row : TEXTS) {
        SCOPED_TRACE(testing::PrintToString(std::string(row.bytes)));
        EXPECT_EQ(utf8::countCharacters(row.bytes), row.characters);
        EXPECT_EQ(utf8::cutToFit(row.bytes, 4), row.bytes.substr(0, row.cutAt4));
    }
    EXPECT_EQ(utf8::cutToFit("ABC", 0), "");
    EXPECT_EQ(utf8::cutToFit("ABC", 100), "ABC");
}

}  // namespace
