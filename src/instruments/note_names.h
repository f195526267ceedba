// Notes in sample names, as sample libraries name the files of an
// instrument's notes: "Piano_C4.wav", "Piano_F#4.wav", "MutedTrumpet-Bb2.wav",
// "Strings_060.wav". The note is the last part of the name ahead of its
// extension, behind a "_", a "-" or a blank, or the whole name: a letter A
// to G in either case, "#" or "b" for a sharp or a flat, and an octave of
// one digit; or a MIDI number of two or three digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace instruments {

// Which octave holds MIDI note 60: most libraries call it C4, some C3.
enum class MiddleC : std::uint8_t { C4, C3 };

struct NameNote {
    std::uint8_t midiNote = 0;
    std::size_t start = 0;  // where the note's part of the name begins, its separator included
    std::size_t end = 0;    // where it ends: at the extension's dot, or the name's end
};

// The note at the end of name (with or without its extension), or none.
std::optional<NameNote> noteInName(std::string_view name, MiddleC middleC = MiddleC::C4);

// A MIDI note as trackers name it, with MIDI note 60 on C-5: "C-5", "A#3".
struct TrackerNote {
    char text[4] = {};
    std::size_t length = 0;
    std::string_view view() const { return {text, length}; }
};
TrackerNote trackerNoteName(std::uint8_t midiNote);

}  // namespace instruments
