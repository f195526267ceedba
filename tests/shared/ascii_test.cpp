#include <gtest/gtest.h>

#include <string_view>

#include "ascii.h"

namespace {

// Every byte: the letters a to z become A to Z, all others stay, the bytes
// next to both ends of the range ('`', '{', '@', '[') and those above 0x7F
// among them.
TEST(Ascii, OnlyTheLettersAToZAreUpperCased) {
    constexpr std::string_view LOWER = "abcdefghijklmnopqrstuvwxyz";
    constexpr std::string_view UPPER = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        const std::size_t letter = LOWER.find(c);
        const char expected = letter == std::string_view::npos ? c : UPPER[letter];
        EXPECT_EQ(ascii::upperCase(c), expected) << "byte " << byte;
    }
}

}  // namespace
