// What every program of the project does around its run: the console readied
// for stdout, the interrupt cleanup installed, the screen cleared and two
// empty lines written ahead of what the run shows, and the console finished
// behind it.
#pragma once

#include <string>
#include <vector>

#include "driver/run_context.h"

// Runs run on the arguments within that frame, with a context of its own
// that sends the files' records to the system's sink, and returns its exit
// status.
int runOnConsole(const std::vector<std::string>& arguments,
                 int (*run)(const std::vector<std::string>&, RunContext& context));
