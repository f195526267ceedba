// What a sound file stores for samplers: its first sustain loop and its
// root note. WAV keeps them in the smpl chunk (the MIDI unity note, the
// fraction of a semitone the recording lies above it, and loops whose end
// frame is played too); AIFF in the INST chunk (base note, detune in cents,
// the sustain loop between two markers of the MARK chunk, which stand
// between frames).
#pragma once

#include <cstdint>
#include <string_view>

#include "krivelan.h"
#include "platform/platform.h"

namespace prepare {

struct SamplerData {
    StoredLoop loop;               // the first sustain loop, when XI can hold it
    std::string_view loopLeftOut;  // why a stored loop was left out ("backward"), else empty
    std::uint32_t loopStoredStart = 0;  // the left-out or kept loop's points as stored, for its row
    std::uint32_t loopStoredEnd = 0;
    bool hasNote = false;
    std::uint8_t note = 60;  // the MIDI root note
    std::int8_t detune = 0;  // cents, as sound libraries report them
    // The key, in MIDI notes, that plays the recording at its recorded
    // speed: the root note moved by what the file says of its tuning.
    double recordedSpeedKey = 60;
};

// Reads them from a WAV or AIFF file whose data hold frames sample frames;
// a loop must lie within them. A file of another kind stores nothing.
void readSamplerData(platform::InputFile& file, std::uint64_t frames, SamplerData& data);

}  // namespace prepare
