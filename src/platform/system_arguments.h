// Where the argument handling that every system shares (arguments.cpp) meets
// a system's own layer.
#pragma once

#include <string>
#include <vector>

namespace platform::arguments {

// From the system's layer: the arguments behind the program name as the
// system holds them, when argv's bytes are not that text (Windows keeps the
// command line in UTF-16). Returns false where argv is the text as given.
bool fromSystem(std::vector<std::string>& arguments);

}  // namespace platform::arguments
