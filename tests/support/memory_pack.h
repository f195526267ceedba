// krivelan-pack's steps for one file, on an input that is already open and
// into memory: the preparing stage, what the file stores for samplers where
// the options ask for it, then the converter's pipeline on the file as it is
// or on its copy, as the program takes each match. For the tests of the
// preparing stage and its fuzz target; the console must have been set up (a
// silent renderer will do).
#pragma once

#include <cstdint>
#include <vector>

#include "driver/batch.h"
#include "driver/pack_command_line.h"
#include "driver/pack_sampler.h"
#include "krivelan.h"
#include "platform/platform.h"
#include "prepare/preparation.h"

struct MemoryPack {
    prepare::Preparation preparation;
    platform::InputFile copy;  // the converter's copy while the file is Changed; closed by the next pack
    ConversionJob job;
    prepare::Prepared prepared = prepare::Prepared::NotSound;
    SamplerChoice sampler;  // what was taken from the file beyond its samples
    FileResult result;             // not reported for a file skipped or refused by the stage
    std::vector<std::uint8_t> xi;  // the XI file written; empty when none was
    // The copy asked the file for bytes beyond its end while it was converted:
    // it holds frames the file does not, and its reads would fail.
    bool copyReadPastFile = false;
};

// Packs file (named "PACK.WAV") with settings and options; file stays open.
void packInMemory(MemoryPack& pack, platform::InputFile& file, const Settings& settings,
                  const PackOptions& options = {});

// Whether the XI file written (if any) holds the loop the job took: a
// stored one of its kind, within the sample and, but in idiot mode, ending
// where the sample ends; else none or a detected forward one.
bool loopFitsSample(const MemoryPack& pack, const Settings& settings);
