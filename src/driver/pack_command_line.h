// krivelan-pack's command line: options in the manner of a Unix command
// (before the operands; "--" ends them), then the pattern and the
// percentage, read as the converter reads them.
#pragma once

#include <string>
#include <vector>

#include "krivelan.h"

enum class PackRequest {
    Convert,        // settings are filled
    Help,           // --help, -h or /?
    Version,        // --version
    WrongArgument,  // the reason is reported; the run ends
    WrongCount,     // no pattern, or more than a pattern and a percentage
};

// Reads the arguments behind the program name. Reports an unknown option or
// a bad percentage itself.
PackRequest readPackCommandLine(const std::vector<std::string>& arguments, Settings& settings);
