// XI files of several samples made in memory, as krivelan-pack makes an
// instrument: each sample's header built and completed by the header
// builder, the instrument part and the sample headers by the instrument
// writer, then each sample's data by the sample writer, from its own start.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "xi/instrument_header.h"
#include "xi/xi_fixture.h"

using KeymapBytes = std::array<std::uint8_t, xi::KEYMAP_SIZE>;

inline Bytes instrumentXiFile(const std::vector<XiSource>& sources, const std::string& name,
                              const KeymapBytes& keymap = {}) {
    std::vector<ConversionJob> jobs;
    std::vector<Bytes> inputs;
    for (const XiSource& source : sources) {
        jobs.push_back(jobFor(source));
        buildXiHeader(jobs.back());
        completeXiHeader(jobs.back());
        inputs.push_back(inputBytes(source));
    }
    return writtenBy([&](platform::OutputFile& output) {
        writeInstrumentPart(jobs.front().xiHeader, name, keymap, jobs.size(), output);
        for (const ConversionJob& job : jobs) writeSampleHeader(job.xiHeader, output);
        for (std::size_t k = 0; k < jobs.size(); ++k) {
            platform::InputFile input;
            openMemoryInput(input, inputs[k]);
            Settings settings;
            settings.idiotMode = sources[k].idiotMode;
            writeSampleData(jobs[k], settings, input, output);
            platform::closeInput(input);
        }
    });
}
