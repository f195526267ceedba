// What krivelan-pack takes from a file beyond its samples, as its options
// ask: the loop and root note it stores for samplers, or a root note at
// the end of its name. Set into the job ahead of the converter's pipeline,
// and reported in rows below the file's line.
#pragma once

#include <cstdint>

#include "driver/pack_command_line.h"
#include "krivelan.h"
#include "platform/platform.h"
#include "prepare/sampler_data.h"

struct SamplerChoice {
    prepare::SamplerData stored;
    bool noteFromName = false;
    std::uint8_t nameNote = 0;
};

// Reads what file stores (its data hold frames sample frames) and sets
// job.storedLoop and job.pitchShift.
void chooseSamplerData(ConversionJob& job, const PackOptions& options, platform::InputFile& file,
                       std::uint64_t frames, SamplerChoice& choice);

// The loop row and the root note row, where there is something to say.
void reportSamplerChoice(const SamplerChoice& choice);
