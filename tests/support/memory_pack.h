// krivelan-pack's steps for one file, on an input that is already open and
// into memory: the preparing stage, then the converter's pipeline on the
// file as it is or on its copy, as the program takes each match. For the
// tests of the preparing stage and its fuzz target; the console must have
// been set up (a silent renderer will do).
#pragma once

#include <cstdint>
#include <vector>

#include "driver/batch.h"
#include "krivelan.h"
#include "platform/platform.h"
#include "prepare/preparation.h"

struct MemoryPack {
    prepare::Preparation preparation;
    platform::InputFile copy;  // the converter's copy while the file is Changed; closed by the next pack
    ConversionJob job;
    prepare::Prepared prepared = prepare::Prepared::NotSound;
    FileResult result;             // not reported for a file skipped or refused by the stage
    std::vector<std::uint8_t> xi;  // the XI file written; empty when none was
    // The copy asked the file for bytes beyond its end while it was converted:
    // it holds frames the file does not, and its reads would fail.
    bool copyReadPastFile = false;
};

// Packs file (named "PACK.WAV") with settings; file stays open.
void packInMemory(MemoryPack& pack, platform::InputFile& file, const Settings& settings);
