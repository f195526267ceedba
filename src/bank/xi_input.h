// An XI file as the bank takes it in: its header read and checked against
// the layout the converter writes, and the name its instrument gets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bank/xm_layout.h"
#include "krivelan.h"
#include "platform/platform.h"
#include "xi_layout.h"

namespace bank {

// The headers of an instrument's samples behind its first one.
using LaterSampleHeaders = std::array<std::uint8_t, (xi::MAX_SAMPLES - 1) * xi::SAMPLE_HEADER_SIZE>;

struct XiInput {
    XiHeader header;  // the instrument part and the first sample's header
    LaterSampleHeaders laterSamples{};
    std::uint16_t sampleCount = 0;
    std::uint64_t sampleBytes = 0;  // the data of all samples
    std::uint64_t fileLength = 0;
    std::string_view problem;  // a fixed text: why the file is left out; empty when it is usable
};

// Reads the header from the start of the open input and checks it, in this
// order: the signature and the 0x1A at 43 (else "not an XI file"), the
// instrument part there, the version 0x0102, 1 to 16 samples, their headers
// there, and their data within the file. Bytes behind
// the sample data are allowed: some trackers keep settings of their own
// there. Sets xi.problem when any check fails, and leaves the input behind
// the sample headers.
void readXiInput(XiInput& xi, platform::InputFile& input);

// The 40-byte header of sample index (from 0) of a checked XI file.
const std::uint8_t* sampleHeader(const XiInput& xi, std::size_t index);
using InstrumentName = FixedText<xm::INSTRUMENT_NAME_SIZE>;

// The XI file's own instrument name when it has one; else the name the
// converter keeps in the sample name, behind its leading blank: the WAV
// file's name, upper-cased, as far as 20 bytes hold it (cut between two
// characters). Trailing blanks and what follows a zero byte are left out.
InstrumentName instrumentName(const XiHeader& header);

}  // namespace bank
