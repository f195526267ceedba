/*
 * Converts between note texts and MIDI notes. noteInName cuts off the extension, takes what
 * follows the last separator and tries it as a letter name, then as a number. trackerNoteName goes
 * the other way, with its own octave count.
 */
#include "instruments/note_names.h"

namespace instruments {
namespace {

constexpr std::string_view SEPARATORS = "_- ";
constexpr int SEMITONES_ABOVE_C[] = {9, 11, 0, 2, 4, 5, 7};  // A to G

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "C4", "F#3", "Bb2", "a#4": the MIDI note, or none.
std::optional<int> noteNamed(std::string_view part, MiddleC middleC) {
    if (part.size() < 2 || part.size() > 3) return std::nullopt;
    // Setting this bit turns A to G into a to g, and no character other than these letters lands
    // in that range.
    const char letter = static_cast<char>(part[0] | 0x20);
    if (letter < 'a' || letter > 'g') return std::nullopt;
    int semitone = SEMITONES_ABOVE_C[letter - 'a'];
    if (part.size() == 3) {
        if (part[1] == '#') {
            ++semitone;
        } else if (part[1] == 'b') {
            --semitone;
        } else {
            return std::nullopt;
        }
    }
    const char octave = part.back();
    if (!isDigit(octave)) return std::nullopt;
    // Makes the chosen C come out at 60: C4 gives 12 * (4 + 1), and with MiddleC::C3, C3 gives 12
    // * (3 + 2).
    const int octaveOfC = middleC == MiddleC::C4 ? 1 : 2;
    const int note = 12 * (octave - '0' + octaveOfC) + semitone;
    // With C4 as middle C, G9 is 127 and still a note, while G#9 would be 128.
    if (note < 0 || note > 127) return std::nullopt;
    return note;
}

// "031", "60", "127": the MIDI note, or none.
std::optional<int> noteNumbered(std::string_view part) {
    // Three digits at most also keep the sum below from overflowing; a single digit is not taken
    // as a note.
    if (part.size() < 2 || part.size() > 3) return std::nullopt;
    int note = 0;
    for (char c : part) {
        if (!isDigit(c)) return std::nullopt;
        note = 10 * note + (c - '0');
    }
    if (note > 127) return std::nullopt;
    return note;
}

}  // namespace

TrackerNote trackerNoteName(std::uint8_t midiNote) {
    constexpr std::string_view NAMES = "C-C#D-D#E-F-F#G-G#A-A#B-";
    TrackerNote note;
    const std::size_t pitchClass = midiNote % 12u;
    // Each pitch class has two characters in NAMES: note 61 is class 1, characters 2 and 3, "C#",
    // and octave 5 follows.
    note.text[0] = NAMES[2 * pitchClass];
    note.text[1] = NAMES[2 * pitchClass + 1];
    const int octave = midiNote / 12;
    note.length = 2;
    // Notes from 120 on need two octave digits, as in "C-10". That fills all of text without a
    // closing NUL, so read it through view().
    if (octave >= 10) note.text[note.length++] = '1';
    note.text[note.length++] = static_cast<char>('0' + octave % 10);
    return note;
}

std::optional<NameNote> noteInName(std::string_view name, MiddleC middleC) {
    const std::size_t dot = name.rfind('.');
    // A dot at the very start opens the name and is not taken for an extension's.
    const std::size_t end = dot == std::string_view::npos || dot == 0 ? name.size() : dot;
    const std::string_view stem = name.substr(0, end);
    const std::size_t separator = stem.find_last_of(SEPARATORS);
    const std::size_t partStart = separator == std::string_view::npos ? 0 : separator + 1;
    const std::string_view part = stem.substr(partStart);
    std::optional<int> note = noteNamed(part, middleC);
    if (!note) note = noteNumbered(part);
    if (!note) return std::nullopt;
    // For "Piano_C4.wav" start is 5, the separator, and end is 8, the dot.
    return NameNote{static_cast<std::uint8_t>(*note), separator == std::string_view::npos ? 0 : separator, end};
}

}  // namespace instruments
