// The companion program krivelan-bank: puts the XI files that match a
// pattern into XM modules, up to 128 instruments each.
#pragma once

#include <string>
#include <vector>

// Runs krivelan-bank on the arguments behind the program name: the module's
// name and the pattern of the XI files. Returns the exit status: 0 when
// every module was written (or the help screen was asked for with /?), 1
// when a module was not written or there was none to write, 2 when the
// command line is not of two arguments (the help screen shows then).
int runBank(const std::vector<std::string>& arguments);
