// An XI file as the bank takes it in: its header read and checked against
// the layout the converter writes, and the name its instrument gets.
#pragma once

#include <cstdint>
#include <string_view>

#include "bank/xm_layout.h"
#include "krivelan.h"
#include "platform/platform.h"

namespace bank {

struct XiInput {
    XiHeader header;
    std::uint64_t fileLength = 0;
    std::string_view problem;  // a fixed text: why the file is left out; empty when it is usable
};

// Reads the header from the start of the open input and checks it, in this
// order: the signature and the 0x1A at 43 (else "not an XI file"), the
// whole header there, the version 0x0102, one sample, and the sample data
// within the file. Bytes behind the sample data are allowed: some trackers
// keep settings of their own there. Sets xi.problem when any check fails,
// and leaves the input behind the header.
void readXiInput(XiInput& xi, platform::InputFile& input);

using InstrumentName = FixedText<xm::INSTRUMENT_NAME_SIZE>;

// The XI file's own instrument name when it has one; else the name the
// converter keeps in the sample name, behind its leading blank: the WAV
// file's name, upper-cased, as far as 20 bytes hold it (cut between two
// characters). Trailing blanks and what follows a zero byte are left out.
InstrumentName instrumentName(const XiHeader& header);

}  // namespace bank
