/*
 * Writes the headers at the front of an XI file of several samples: writeInstrumentPart once, then
 * writeSampleHeader for each sample. Neither takes a position, so the order of the calls is the
 * order in the file.
 */
#include "xi/instrument_header.h"

#include <algorithm>

#include "little_endian.h"
#include "utf8.h"

void writeInstrumentPart(const XiHeader& sample, std::string_view name,
                         const std::array<std::uint8_t, xi::KEYMAP_SIZE>& keymap, std::size_t sampleCount,
                         platform::OutputFile& output) {
    std::array<std::uint8_t, xi::INSTRUMENT_PART_SIZE> part{};
    std::copy_n(sample.bytes.begin(), part.size(), part.begin());
    // A sample's header leaves the instrument name zero: the name's bytes
    // go over the zeros.
    const std::string_view fitting = utf8::cutToFit(name, xi::INSTRUMENT_NAME_SIZE);
    std::copy(fitting.begin(), fitting.end(), part.begin() + xi::INSTRUMENT_NAME);
    // Replaces whatever keymap came with the copied sample header.
    std::copy(keymap.begin(), keymap.end(), part.begin() + xi::KEYMAP);
    storeU16(part.data() + xi::SAMPLE_COUNT, static_cast<std::uint16_t>(sampleCount));
    platform::writeOutput(output, part.data(), part.size());
}

void writeSampleHeader(const XiHeader& sample, platform::OutputFile& output) {
    // Index 0 for every sample, as each XiHeader is read as holding its own sample header first.
    platform::writeOutput(output, sample.bytes.data() + xi::sampleHeaderAt(0), xi::SAMPLE_HEADER_SIZE);
}
