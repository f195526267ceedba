// One match of krivelan-pack: the preparing stage, then the converter's
// pipeline on the file as it is or on its copy, with its line and the rows
// below it.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/batch.h"
#include "driver/pack_command_line.h"
#include "driver/pack_sampler.h"
#include "driver/run_context.h"
#include "krivelan.h"
#include "platform/platform.h"
#include "prepare/preparation.h"

// The run's settings and options, read once from the command line, and the
// run's own state.
struct PackRun {
    Settings settings;
    PackOptions options;
    RunContext& context;
};

using OutputName = decltype(ConversionJob::outputName);

// How a match goes through the converter's pipeline: on its own
// (convertOpenedFile), or as a sample of the instrument whose XI file is
// named instrument (analyseOpenedFile).
struct PackStep {
    FileResult (*pipeline)(ConversionJob&, const Settings&, platform::InputFile&, platform::OutputFile&) =
        convertOpenedFile;
    std::string_view instrument{};
};

// What became of the match.
struct PackedFile {
    // false when the file could not be opened or read or its XI file not written
    bool done = false;
    FileResult result;
    prepare::Prepared prepared = prepare::Prepared::NotSound;
    SamplerChoice choice;  // what was taken beyond the samples
    platform::FileIdentity identity;
    std::uint64_t length = 0;  // the file's bytes
};

// Takes the match whose names job holds through the step. A refused file's
// stale XI file goes (the last one's name is kept in removed): when that
// file is a later match, it is gone by its turn, which is no failure to open
// it. Names compare upper-cased, as a system without case removes it under
// either spelling.
PackedFile packFile(ConversionJob& job, const PackRun& run, std::string_view directory, OutputName& removed,
                    const PackStep& step = {});
