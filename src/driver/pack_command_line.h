// krivelan-pack's command line: options in the manner of a Unix command
// (before the operands; "--" ends them), then the pattern and the
// percentage, read as the converter reads them.
#pragma once

#include <string>
#include <vector>

#include "instruments/note_names.h"
#include "krivelan.h"

// What krivelan-pack takes from a file beyond its samples.
struct PackOptions {
    bool storedData = false;  // --stored: its loop and root note, as samplers store them
    bool nameNotes = false;   // --note-names: a root note at the end of its name, where it stores none
    instruments::MiddleC middleC = instruments::MiddleC::C4;  // --c3: names call MIDI note 60 C3
    bool instruments = false;  // --instruments: files named by note make one instrument (implies nameNotes)
};

enum class PackRequest {
    Convert,        // settings are filled
    Help,           // --help, -h or /?
    Version,        // --version
    WrongArgument,  // the reason is reported; the run ends
    WrongCount,     // no pattern, or more than a pattern and a percentage
};

// Reads the arguments behind the program name. Reports an unknown option or
// a bad percentage itself.
PackRequest readPackCommandLine(const std::vector<std::string>& arguments, Settings& settings, PackOptions& options);
