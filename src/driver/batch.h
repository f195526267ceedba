// The batch driver: the whole run, and the pipeline for one match. The
// stages only record what they find in the job; the driver alone writes the
// report line from it, each piece as soon as it is known.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "krivelan.h"
#include "platform/platform.h"

// Runs the converter on the arguments behind the program name; the exit
// status is always 0.
int runBatch(const std::vector<std::string>& arguments);

// The pipeline for one match whose foundName and realName are set: opens it in
// directory, converts it, and writes its report line.
void processFile(ConversionJob& job, const Settings& settings, std::string_view directory);

// The same pipeline on an input that is already open, writing to output
// (a file on disk or a memory sink).
void convertOpenedFile(ConversionJob& job, const Settings& settings, platform::InputFile& input,
                       platform::OutputFile& output);

// The output name: the name up to its last dot (when that dot is not its
// first character), then ".XI".
void outputNameFor(ConversionJob& job);
