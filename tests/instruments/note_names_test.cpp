/*
 * Checks how a note is read from the end of a file name and how a MIDI note is written as a
 * tracker name. One table of names runs through noteInName twice, once for each choice of middle
 * C, and a name without a usable note must give an empty result. A second test pins down which
 * part of the name the note takes up, and the last goes the other way, from number to text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "instruments/note_names.h"

namespace {

using instruments::MiddleC;

// One name with its result under both conventions. A letter with an octave lies 12 higher when C3
// is middle C, so G8 gives 115 and 127, while A8 gives 117 and then nothing, as 129 is beyond the
// MIDI range. A three-digit number such as 060 is the MIDI note itself and is the same in both.
struct NameCase {
    const char* name;
    std::optional<int> c4;  // the MIDI note where C4 is middle C, or none
    std::optional<int> c3;  // where C3 is
};

// Names as sample libraries give them, then names that only look as if
// they ended in a note.
const NameCase NAME_CASES[] = {
    {"Piano_C4.wav", 60, 72},
    {"Piano_F#4.wav", 66, 78},
    {"MutedTrumpet-Bb2.wav", 46, 58},
    {"Strings_060.wav", 60, 60},
    {"Strings_031", 31, 31},
    {"Pad 127.aif", 127, 127},
    {"Pad_00.wav", 0, 0},
    {"Tom_099.wav", 99, 99},
    {"a#4.wav", 70, 82},
    {"C4", 60, 72},
    {"PIANO_C3.WAV", 48, 60},
    {"Bass_b3.wav", 59, 71},
    {"Bass_bb3.wav", 58, 70},
    {"Bass-e#4", 65, 77},
    {"Bass-Fb4", 64, 76},
    {"Bass-Cb4", 59, 71},
    {"Bass-B#3", 60, 72},
    {"Sub_C0.wav", 12, 24},
    {"Sub_Cb0.wav", 11, 23},
    {"Bell_G9.wav", 127, std::nullopt},
    {"Bell_G8.wav", 115, 127},
    {"Bell_G#9.wav", std::nullopt, std::nullopt},
    {"Bell_Ab9.wav", std::nullopt, std::nullopt},
    {"Bell_A8.wav", 117, std::nullopt},
    {"Take E4.5", 64, 76},
    {".Piano_C4", 60, 72},
    {"BASE4.wav", std::nullopt, std::nullopt},
    {"KICK808.wav", std::nullopt, std::nullopt},
    {"Kick_808.wav", std::nullopt, std::nullopt},
    {"VOX_ADLIB.wav", std::nullopt, std::nullopt},
    {"Snare.wav", std::nullopt, std::nullopt},
    {"Piano_H4.wav", std::nullopt, std::nullopt},
    {"Strings_128.wav", std::nullopt, std::nullopt},
    {"Take_1.wav", std::nullopt, std::nullopt},
    {"Take_1234.wav", std::nullopt, std::nullopt},
    {"Piano_C44.wav", std::nullopt, std::nullopt},
    {"Piano_4C.wav", std::nullopt, std::nullopt},
    {"Piano_C#b4.wav", std::nullopt, std::nullopt},
    {"Piano_Cx4.wav", std::nullopt, std::nullopt},
    {"Piano_BB2.wav", std::nullopt, std::nullopt},
    {"Piano_C4_L.wav", std::nullopt, std::nullopt},
    {"Piano_C4.wav.bak", std::nullopt, std::nullopt},
    {"Piano_C4 .wav", std::nullopt, std::nullopt},
    {"Piano_C-1.wav", std::nullopt, std::nullopt},
    {"Loop-120bpm.wav", std::nullopt, std::nullopt},
    {".C4", std::nullopt, std::nullopt},
    {"", std::nullopt, std::nullopt},
};

TEST(NoteInName, NotesAtTheEndOfNamesAndNamesThatOnlyLookLikeOne) {
    for (const NameCase& c : NAME_CASES) {
        SCOPED_TRACE(c.name);
        for (const auto& [middleC, expected] : {std::pair{MiddleC::C4, c.c4}, std::pair{MiddleC::C3, c.c3}}) {
            const auto found = instruments::noteInName(c.name, middleC);
            // Both sides must agree on whether there is a note before either is dereferenced; a
            // mismatch ends the whole test here.
            ASSERT_EQ(found.has_value(), expected.has_value()) << (middleC == MiddleC::C3 ? "C3" : "C4");
            if (found) {
                EXPECT_EQ(found->midiNote, *expected);
            }
        }
    }
    EXPECT_EQ(instruments::noteInName("Piano_C4.wav")->midiNote, 60) << "C4 is middle C unless told";
}

// The note's part of the name: from its separator to the extension's dot.
TEST(NoteInName, TellsWhereTheNoteStandsInTheName) {
    // The range is half open and start counts the separator: in Piano_C4.wav the underscore is at
    // 5 and the dot at 8. Without a separator start is the note's first letter, and without an
    // extension end is the name's length.
    const struct {
        const char* name;
        std::size_t start;
        std::size_t end;
    } cases[] = {
        {"Piano_C4.wav", 5, 8}, {"Piano F#4", 5, 9}, {"C4.wav", 0, 2}, {"_060", 0, 4}, {"A-B-Bb2.aif", 3, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = instruments::noteInName(c.name);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->start, c.start);
        EXPECT_EQ(found->end, c.end);
    }
}

// The octave is the note divided by 12, with no offset: 60 / 12 gives C-5, and 127 is 10 * 12 + 7,
// so G-10. From 120 on the name takes four characters instead of three.
TEST(TrackerNoteName, NamesMidiNotesWithMiddleCOnC5) {
    const struct {
        std::uint8_t midi;
        const char* name;
    } cases[] = {{60, "C-5"}, {69, "A-5"}, {70, "A#5"}, {46, "A#3"}, {0, "C-0"},
                 {11, "B-0"}, {119, "B-9"}, {120, "C-10"}, {127, "G-10"}};
    for (const auto& c : cases) EXPECT_EQ(instruments::trackerNoteName(c.midi).view(), c.name);
}

}  // namespace
