// Writes an XM module that holds XI instruments: the module header, one
// empty pattern, then each instrument with its sample, taken from its XI
// file unchanged but for its name.
#pragma once

#include <cstddef>
#include <string_view>

#include "bank/xi_input.h"
#include "platform/platform.h"

namespace bank {

inline constexpr std::string_view MODULE_NAME_TEXT = "KRIVELAN bank";

// Creates the module's temporary file for finalName and writes the module
// header (name "KRIVELAN bank", tracker "FastTracker v2.00", 8 channels, linear frequencies, speed 6 at
// 125 BPM, one order) and its one pattern of 64 empty rows, for
// instrumentCount instruments (1 to 128). false, with nothing left behind,
// when the file cannot be created.
bool beginModule(platform::OutputFile& output, std::string_view finalName, std::size_t instrumentCount);

// Appends the next instrument: the XM instrument header named name, with the
// fields of the checked XI header xi, its sample header, and the sample data
// copied from input, whose position is behind the XI header. Returns false
// when input delivers less than the sample length; the module is then of no
// use. Write failures mark output failed, as every write does.
bool appendInstrument(platform::OutputFile& output, const XiInput& xi, std::string_view name,
                      platform::InputFile& input);

}  // namespace bank
