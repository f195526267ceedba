// The keymap of an instrument of several samples: which sample each key
// plays, for roots in and beyond the 96 keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "instruments/keymap.h"

namespace {

struct KeymapCase {
    const char* what;
    std::vector<std::uint8_t> roots;
    // The keymap as runs: from each first key on, up to the next run's first
    // key, the sample.
    std::vector<std::pair<int, std::uint8_t>> runs;
};

const KeymapCase KEYMAP_CASES[] = {
    {"one sample plays on every key", {60}, {{0, 0}}},
    {"halfway between two roots the upper one", {48, 60, 72}, {{0, 0}, {54, 1}, {66, 2}}},
    {"an odd distance has no halfway key", {60, 63}, {{0, 0}, {62, 1}}},
    {"neighbouring roots", {60, 61}, {{0, 0}, {61, 1}}},
    {"roots in any order", {72, 48, 60}, {{0, 1}, {54, 2}, {66, 0}}},
    {"the first of two with the same root", {60, 60, 64}, {{0, 0}, {62, 2}}},
    {"roots beyond the keys", {0, 127}, {{0, 0}, {64, 1}}},
    {"both above the keys", {100, 120}, {{0, 0}}},
    {"16 roots an octave's part apart", {0, 6, 12, 18, 24, 30, 36, 42, 48, 54, 60, 66, 72, 78, 84, 90},
     {{0, 0},   {3, 1},   {9, 2},   {15, 3},  {21, 4},  {27, 5},  {33, 6},  {39, 7},
      {45, 8},  {51, 9},  {57, 10}, {63, 11}, {69, 12}, {75, 13}, {81, 14}, {87, 15}}},
};

TEST(Keymap, EachKeyPlaysTheSampleOfTheNearestRoot) {
    for (const KeymapCase& c : KEYMAP_CASES) {
        SCOPED_TRACE(c.what);
        instruments::Keymap expected{};
        for (std::size_t run = 0; run < c.runs.size(); ++run) {
            const int end = run + 1 < c.runs.size() ? c.runs[run + 1].first : 96;
            for (int key = c.runs[run].first; key < end; ++key) {
                expected[static_cast<std::size_t>(key)] = c.runs[run].second;
            }
        }
        EXPECT_EQ(instruments::keymapFor(c.roots), expected);
    }
}

}  // namespace
