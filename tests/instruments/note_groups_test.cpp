// Which files make one instrument, and how a large group splits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instruments/note_groups.h"

namespace {

using instruments::MiddleC;

// A name that is only a note names no instrument; the rest are the notes
// noteInName finds.
TEST(NoteGroups, AFileOfAnInstrumentHasANameAheadOfItsNote) {
    const struct {
        const char* name;
        int note;  // -1: none
    } cases[] = {
        {"Piano_C4.wav", 60}, {"Piano C4", 60}, {"Strings-060.aif", 60}, {"x_Bb2.wav", 46},
        {"C4.wav", -1},       {"060.wav", -1},  {"_C4.wav", -1},         {"-C4", -1},
        {"Piano.wav", -1},    {"KICK808.WAV", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto note = instruments::instrumentNote(c.name);
        EXPECT_EQ(note ? note->midiNote : -1, c.note);
    }
    EXPECT_EQ(instruments::instrumentNote("Piano_C3.wav", MiddleC::C3)->midiNote, 60);
}

int compare(const std::string& a, const std::string& b) {
    return instruments::compareInstruments(a, *instruments::instrumentNote(a), b, *instruments::instrumentNote(b));
}

// The names compare without their notes and separators, upper-cased, the
// extension included.
TEST(NoteGroups, NamesWithoutTheirNotesTellTheInstrument) {
    EXPECT_EQ(compare("Piano_C4.wav", "PIANO-F#4.WAV"), 0);
    EXPECT_EQ(compare("Piano C4.wav", "piano_060.wav"), 0);
    EXPECT_EQ(compare("Piano_C4", "Piano_D4"), 0);
    EXPECT_LT(compare("Piano_C4", "Piano_D4.wav"), 0) << "a name without an extension is another instrument";
    EXPECT_GT(compare("Piano_C4.wav", "Piano_D4"), 0);
    EXPECT_LT(compare("Piano_C4.aif", "Piano_C4.wav"), 0);
    EXPECT_LT(compare("Pian_C4.wav", "Piano_C4.wav"), 0);
    EXPECT_GT(compare("Pianos_C4.wav", "Piano_C4.wav"), 0);
    EXPECT_LT(compare("A_C4.wav", "a_C4.wavx"), 0);
    EXPECT_NE(compare("Organ_C4.wav", "Piano_C4.wav"), 0);
}

// The instruments of a group of each size: how many samples each takes.
TEST(NoteGroups, MoreThan16SamplesSplitAsEvenlyAsTheyGo) {
    const struct {
        std::size_t samples;
        std::vector<std::size_t> sizes;
    } cases[] = {
        {0, {}},
        {1, {1}},
        {16, {16}},
        {17, {9, 8}},
        {32, {16, 16}},
        {33, {11, 11, 11}},
        {35, {12, 12, 11}},
        {100, {15, 15, 14, 14, 14, 14, 14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples);
        std::vector<std::size_t> sizes;
        const std::size_t count = instruments::instrumentsFor(c.samples);
        for (std::size_t index = 0; index < count; ++index) {
            sizes.push_back(instruments::firstSampleOf(index + 1, c.samples) -
                            instruments::firstSampleOf(index, c.samples));
        }
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(instruments::firstSampleOf(0, c.samples), 0u);
    }
}

}  // namespace
