// One instrument of several samples, made in two passes: every file goes
// through the converter's pipeline up to its sample (its line and rows as
// always, but no XI file of its own), then the instrument's XI file is
// written: its header, which needs every sample's length, loop and pitch,
// then each sample's data, read from its file again.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "driver/pack_file.h"

// A file of the instrument, as its name tells.
struct InstrumentSource {
    std::string_view name;      // as spelled on disk
    std::uint8_t nameNote = 0;  // the MIDI note in its name
    // An earlier file of the instrument has the same note in its name: this
    // one is left out, with a line that says so.
    bool noteTaken = false;
};

struct InstrumentNames {
    std::string_view file;        // its XI file, in the current directory: PIANO.XI
    std::string_view instrument;  // the name inside it: PIANO
};

// Makes the instrument of sources (in note order; at most 16 whose notes
// are not taken) in directory. A file the converter refuses is left out; an
// instrument none of whose files made a sample is not written, and its stale
// XI file goes (its name is kept in removed). Returns false when a file
// could not be opened or read, before or while the instrument was written,
// or the XI file not written: the instrument then is not written, and an
// earlier file of its name stays.
bool packInstrument(std::span<const InstrumentSource> sources, const InstrumentNames& names, const PackRun& run,
                    std::string_view directory, OutputName& removed);
