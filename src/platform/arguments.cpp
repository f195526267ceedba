// The command line: on POSIX systems and in the browser the caller has split
// the arguments already, as UTF-8 text.
#include "platform/platform.h"
#include "platform/system_arguments.h"

namespace platform {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    if (arguments::fromSystem(arguments)) return arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

}  // namespace platform
