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

// A shift of whole semitones moves the relative note by as many and leaves
// the finetune; no shift, of either sign of zero, is the pitch of the rate.
TEST(PitchFromRate, WholeSemitonesMoveTheRelativeNote) {
    for (const PitchRow& row : PITCH_TABLE) {
        if (row.rate < 8000 || row.rate > 96000) continue;
        for (const double shift : {0.0, -0.0, 1.0, -1.0, -9.0, 12.0, 60.0, -67.0}) {
            SCOPED_TRACE(testing::Message() << row.rate << " Hz, shifted by " << shift);
            const Pitch pitch = pitchFromRate(row.rate, shift);
            EXPECT_EQ(pitch.relativeNote, row.relativeNote + static_cast<int>(shift));
            EXPECT_EQ(pitch.finetune, row.finetune);
        }
    }
}

// The rate a tracker plays for a key (MIDI numbering, 60 on C-5) by the XM
// rule: 8363 Hz on C-4 for relative note and finetune 0.
double trackerRate(const Pitch& pitch, int key) {
    return 8363 * std::exp2((key - 48 + pitch.relativeNote + pitch.finetune / 128.0) / 12);
}

// A root note moves the recorded speed from C-5 to the root's key, whole
// or between two: 60 minus the root is the shift. Each key then plays the
// recording as many semitones from its speed as it lies from the root,
// within half a finetune step and the little that the formula's constants
// stray.
TEST(PitchFromRate, ARootNotePutsTheRecordedSpeedOnItsKey) {
    constexpr double MOST_CENTS = 0.6;
    for (const std::int32_t rate : {8000, 11025, 22050, 44100, 48000, 96000}) {
        for (const double root : {0.0, 21.5, 48.0, 59.75, 60.0, 60.5, 68.5, 69.0, 100.25, 127.99}) {
            const Pitch pitch = pitchFromRate(rate, 60 - root);
            for (const int key : {static_cast<int>(std::lround(root)), 60, 69}) {
                SCOPED_TRACE(testing::Message() << rate << " Hz, root " << root << ", key " << key);
                const double wanted = rate * std::exp2((key - root) / 12);
                EXPECT_NEAR(1200 * std::log2(trackerRate(pitch, key) / wanted), 0, MOST_CENTS);
            }
        }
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
