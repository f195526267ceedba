#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

struct WildcardCase {
    const char* wildcard;
    const char* name;
    bool matches;
};

const WildcardCase WILDCARD_CASES[] = {
    // * takes any run, also an empty one
    {"*", "PIANO.WAV", true},
    {"*.WAV", "PIANO.WAV", true},
    {"*.WAV", ".WAV", true},
    {"*.WAV", "PIANO.WAVE", false},
    {"*.WAV", "WAV", false},
    {"P*O.WAV", "PO.WAV", true},
    {"P*O*.WAV", "PIANO.OLD.WAV", true},
    {"A*B*C", "AXBYC", true},
    {"A*B", "AXBYC", false},
    {"A*B*C", "AXBYBC", true},  // the second * takes one more after a false start
    {"AA*AB", "AAB", false},    // the * cannot give back what AA already took
    {"*AB", "AAB", true},       // a false start is retried one character on
    {"*X", "XXAX", true},
    {"PIANO*", "PIANO", true},
    // ? takes exactly one character
    {"P?ANO.WAV", "PIANO.WAV", true},
    {"P?ANO.WAV", "PANO.WAV", false},
    {"???", "AB", false},
    {"???", "ABC", true},
    // letters a to z without case, nothing else folded
    {"*.wav", "PIANO.WAV", true},
    {"PIANO.WAV", "piano.wav", true},
    {"\xC3\x89.WAV", "\xC3\xA9.wav", false},
    {"[.WAV", "{.WAV", false},
    {"@", "`", false},
    // ? is one UTF-8 character, not one byte
    {"?.WAV", "\xC3\xA9.WAV", true},
    {"??.WAV", "\xC3\xA9.WAV", false},
    {"?", "\xE2\x99\xAB", true},
    {"*?", "\xF0\x9F\x8E\xB9", true},
    {"*??", "\xF0\x9F\x8E\xB9", false},
    {"?", "\xA9", true},  // a stray byte is a character of its own
    // a trailing .* also stands for no extension at all
    {"*.*", "README", true},
    {"*.*", ".hidden", true},
    {"*.*", "A.B.C", true},
    {"PIANO.*", "PIANO", true},
    {"PIANO.*", "piano", true},
    {"PIANO.*", "PIANO.", true},
    {"PIANO.*", "PIANO.WAV", true},
    {"PIANO.*", "PIANOS", false},
    {"PIANO.*", "PIANO2", false},
    {"*B.*", "CAB", true},
    {"*A.*", "CAB", false},
    {"P?.*", "PI", true},
};

TEST(WildcardTest, MatchesTheTable) {
    for (const WildcardCase& c : WILDCARD_CASES) {
        EXPECT_EQ(platform::wildcardMatches(c.wildcard, c.name), c.matches)
            << "wildcard \"" << c.wildcard << "\" name \"" << c.name << "\"";
    }
}

// Backtracking over every * would take exponential time on these; the run
// must simply finish.
TEST(WildcardTest, PathologicalPatternsFinish) {
    const std::string longName(255, 'A');
    EXPECT_FALSE(platform::wildcardMatches("*A*A*A*A*A*A*A*A*A*A*A*A*B", longName));
    EXPECT_TRUE(platform::wildcardMatches("*A*A*A*A*A*A*A*A*A*A*A*A*A", longName));
    EXPECT_FALSE(platform::wildcardMatches("*?*?*?*?*?*?*?*?*?*?*?*?*B.*", longName));
    const std::string starred(200, '*');
    EXPECT_FALSE(platform::wildcardMatches(starred + "B", longName));
}

}  // namespace
