#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "xi/pitch.h"

namespace {

struct PitchRow {
    std::int32_t rate;
    int relativeNote;  // as the signed byte stores it
    int finetune;
};

// The common rates, then the edges: the lowest rates, where the note wraps,
// the rates where the finetune reaches +64 without folding into the next
// note, and two rates whose x lies so close to a rounding step that single
// precision gets them wrong.
const PitchRow PITCH_TABLE[] = {
    {8000, -13, 30},      {8363, -12, 0},        {11025, -7, -27},  {16000, -1, 30},  {22050, 5, -27},
    {32000, 11, 30},      {44100, 17, -27},      {48000, 18, 32},   {96000, 30, 32},
    {1, 89, 83},          {9, 126, -40},         {10, -128, -63},   {26414527, 127, 64},
    {26414528, -128, -64}, {347, -67, -12},      {2625, -32, -8},
};

// The same formula evaluated in single precision.
int singlePrecisionFinetune(std::int32_t rate) {
    const float x = 17.31211f * std::log(static_cast<float>(rate)) - 0.854f;
    return static_cast<int>(std::lround((x - std::trunc(x)) * 128.0f)) - 64;
}

TEST(PitchFromRate, GivesNoteAndFinetuneOfTheRate) {
    for (const PitchRow& row : PITCH_TABLE) {
        SCOPED_TRACE(testing::Message() << row.rate << " Hz");
        const Pitch pitch = pitchFromRate(row.rate);
        EXPECT_EQ(pitch.relativeNote, row.relativeNote);
        EXPECT_EQ(pitch.finetune, row.finetune);
    }
}

// At these rates single precision rounds the finetune to another step: the
// converter's own pitch must be the double-precision one.
TEST(PitchFromRate, KeepsDoublePrecisionWhereSinglePrecisionRoundsOtherwise) {
    const struct {
        std::int32_t rate;
        int finetune;
    } rows[] = {{347, -12}, {2625, -8}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.rate << " Hz");
        ASSERT_NE(singlePrecisionFinetune(row.rate), row.finetune) << "the rate tells the precisions apart";
        EXPECT_EQ(pitchFromRate(row.rate).finetune, row.finetune);
    }
}

TEST(PitchFromRate, RatesWithoutALogarithmGiveZeros) {
    for (const std::int32_t rate : {0, -1, INT32_MIN}) {
        SCOPED_TRACE(rate);
        const Pitch pitch = pitchFromRate(rate);
        EXPECT_EQ(pitch.relativeNote, 0);
        EXPECT_EQ(pitch.finetune, 0);
    }
}

}  // namespace
