// What became of one file, as its report line tells it: the record a run
// hands to a system that shows each file beside the console (the web
// edition's results list), through the sink the run was given.
#pragma once

#include <cstdint>
#include <string_view>

#include "krivelan.h"

namespace platform {
struct InputFile;
}

enum class FileOutcome : std::uint8_t {
    Cut,             // converted, cutSamples cut ahead of the first zero crossing
    Loop,            // converted whole, as a loop
    OneToOne,        // converted whole (idiot mode)
    NoZeroCrossing,  // converted whole: no crossing was found
    MaxAmpRefused,   // not converted: nothing reached the trigger level
    WavRefused,      // not converted: message says why
    InvalidRate,     // not converted: a rate below 1
    CantWrite,       // the XI file could not be written
    CantRead,        // the WAV file could not be read to its end
};

// The outcome's name where a record leaves the program (the page knows
// each by it).
constexpr std::string_view outcomeName(FileOutcome outcome) {
    switch (outcome) {
        case FileOutcome::Cut: return "cut";
        case FileOutcome::Loop: return "loop";
        case FileOutcome::OneToOne: return "one to one";
        case FileOutcome::NoZeroCrossing: return "no zero crossing";
        case FileOutcome::MaxAmpRefused: return "max amp";
        case FileOutcome::WavRefused: return "wav refused";
        case FileOutcome::InvalidRate: return "invalid rate";
        case FileOutcome::CantWrite: return "can't write";
        case FileOutcome::CantRead: return "can't read";
    }
    return "";
}

struct FileRecord {
    std::string_view wavName;  // as spelled on disk: what was opened
    std::string_view xiName;   // the XI file made; empty when none was
    std::uint16_t bits = 0;
    std::int32_t sampleRate = 0;
    std::uint64_t dataStart = 0;
    std::uint64_t dataSize = 0;  // the data chunk's bytes, within the file, before the loop and the cut
    FileOutcome outcome = FileOutcome::Cut;
    std::string_view message;  // a refused WAV file's reason
    std::uint32_t cutSamples = 0;
    // What was changed in the file before it was converted; for a file the
    // converter refused, what krivelan-pack would change to convert it.
    std::string_view change;
    // The loop stored in the file that the XI sample took (krivelan-pack
    // --stored), in the file's frames; a detected loop is no stored one.
    StoredLoop storedLoop;
    // The converter's copy that a changed file was converted from, still
    // open, for a system that shows it; nullptr for every other file.
    platform::InputFile* copy = nullptr;
};

// Told of each file whose report line is finished, in report order; context
// is the sink's own.
struct FileSink {
    void (*fileFinished)(void* context, const FileRecord& record);
    void* context = nullptr;
};
