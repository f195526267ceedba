/*
 * Decides which names belong to one instrument and how a group is split. instrumentNote finds the
 * note, compareInstruments compares what is left of two names without building new strings, and
 * instrumentsFor and firstSampleOf divide the samples by count alone.
 */
#include "instruments/note_groups.h"

#include <algorithm>

#include "ascii.h"
#include "xi_layout.h"

namespace instruments {
namespace {

// The upper-cased name without its note's part, a byte at a time.
struct KeyBytes {
    NameWithoutNote parts;
    std::size_t at = 0;

    bool atEnd() const { return at == parts.ahead.size() + parts.behind.size(); }
    unsigned char next() {
        // Reads on from ahead into behind as if they were one text; valid only while atEnd() is
        // false.
        const char c = at < parts.ahead.size() ? parts.ahead[at] : parts.behind[at - parts.ahead.size()];
        ++at;
        return static_cast<unsigned char>(ascii::upperCase(c));
    }
};

}  // namespace

std::optional<NameNote> instrumentNote(std::string_view name, MiddleC middleC) {
    const std::optional<NameNote> note = noteInName(name, middleC);
    // A start of 0 means nothing stands ahead of the note, as in "C4.wav" or "_C4.wav".
    if (!note || note->start == 0) return std::nullopt;
    return note;
}

NameWithoutNote withoutNote(std::string_view name, const NameNote& note) {
    return {name.substr(0, note.start), name.substr(note.end)};
}

int compareInstruments(std::string_view a, const NameNote& noteA, std::string_view b, const NameNote& noteB) {
    KeyBytes first{withoutNote(a, noteA)};
    KeyBytes second{withoutNote(b, noteB)};
    while (!first.atEnd() && !second.atEnd()) {
        const unsigned char x = first.next();
        const unsigned char y = second.next();
        if (x != y) return x < y ? -1 : 1;
    }
    if (first.atEnd() && second.atEnd()) return 0;
    return first.atEnd() ? -1 : 1;
}

// Rounds up: 17 samples give (17 + 15) / 16 = 2 instruments.
std::size_t instrumentsFor(std::size_t samples) { return (samples + xi::MAX_SAMPLES - 1) / xi::MAX_SAMPLES; }

std::size_t firstSampleOf(std::size_t index, std::size_t samples) {
    const std::size_t instruments = instrumentsFor(samples);
    // No samples make no instruments, and the division below needs at least one.
    if (instruments == 0) return 0;
    const std::size_t each = samples / instruments;
    // 35 samples make 3 instruments of 11 with 2 left over, so they begin at 0, 12 and 24, and
    // index 3 gives 35.
    return index * each + std::min(index, samples % instruments);
}

}  // namespace instruments
