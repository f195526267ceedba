// The files of one instrument: names that differ only in their note, such
// as "Piano_C4.wav" and "Piano_F#4.wav", which make the instrument "PIANO".
// An instrument holds at most 16 samples; a group of more files is split
// into instruments of adjacent note ranges.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "instruments/note_names.h"

namespace instruments {

// The note that makes a file of that name a sample of an instrument: the
// note noteInName finds, when something stands ahead of it and its
// separator to name the instrument by. A name that is only a note ("C4.wav")
// names no instrument.
std::optional<NameNote> instrumentNote(std::string_view name, MiddleC middleC = MiddleC::C4);

// The name without its note's part, the separator included: "Piano_C4.wav"
// gives "Piano.wav". Both parts are views into name.
struct NameWithoutNote {
    std::string_view ahead;   // up to the note's part
    std::string_view behind;  // from its end: the extension
};
NameWithoutNote withoutNote(std::string_view name, const NameNote& note);

// Orders names by the instrument they belong to: their names without the
// note, byte by byte with letters a to z upper-cased; 0 for one instrument.
int compareInstruments(std::string_view a, const NameNote& noteA, std::string_view b, const NameNote& noteB);

// How many instruments a group of that many samples makes: at most 16
// samples each, the group split as evenly as it goes, the lower instruments
// taking one more where it does not go evenly.
std::size_t instrumentsFor(std::size_t samples);
// Where instrument index (from 0) begins among the group's samples, in note
// order; index instrumentsFor(samples) gives samples.
std::size_t firstSampleOf(std::size_t index, std::size_t samples);

}  // namespace instruments
