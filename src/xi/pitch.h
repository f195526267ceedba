// Relative note and finetune that make a sample play at its recorded rate
// on the note C-5.
#pragma once

#include <cstdint>

struct Pitch {
    std::int8_t finetune = 0;
    std::int8_t relativeNote = 0;
};

// Defined for rates of 1 and more; the caller refuses lower rates. A shift
// of some semitones moves the recorded speed from C-5 to the note that many
// semitones lower (a root note above C-5 is a negative shift).
Pitch pitchFromRate(std::int32_t sampleRate, double semitoneShift = 0);
