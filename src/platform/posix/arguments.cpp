// POSIX command line: argv holds the arguments as the shell split them.
#include "platform/system_arguments.h"

namespace platform::arguments {

bool fromSystem(std::vector<std::string>&) { return false; }

}  // namespace platform::arguments
