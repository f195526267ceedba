// The worker hands the run's arguments to the program as argv, in UTF-8.
#include "platform/system_arguments.h"

namespace platform::arguments {

bool fromSystem(std::vector<std::string>&) { return false; }

}  // namespace platform::arguments
