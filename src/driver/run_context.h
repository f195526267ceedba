// The state of one run of a program, made afresh by the run's entry and
// passed by reference to what needs it, so that nothing of one run is left
// for the next where one process (the web page's converter) makes several.
#pragma once

#include "console/console.h"
#include "file_record.h"
#include "krivelan.h"
#include "prepare/preparation.h"

struct RunContext {
    console::Screen screen;            // what the run shows, as the console keeps it
    const FileSink* files = nullptr;   // where each file's record goes; nullptr where no system shows them
    ConversionJob job;                 // the match under way, cleared before each
    prepare::Preparation preparation;  // what krivelan-pack changes in the match under way, or would change
};
