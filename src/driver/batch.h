// The batch driver: the whole run, and the pipeline for one match. The
// stages only record what they find in the job; the driver alone writes the
// report line from it, each piece as soon as it is known.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run_context.h"
#include "file_record.h"
#include "krivelan.h"
#include "platform/platform.h"

// Runs the converter on the arguments behind the program name; the exit
// status is always 0.
int runBatch(const std::vector<std::string>& arguments);

// The pipeline for the match whose foundName and realName run.job holds:
// opens it in directory, converts it, writes its report line and tells its
// record.
void processFile(RunContext& run, const Settings& settings, std::string_view directory);

// What the pipeline made of one file.
struct FileResult {
    bool reported = false;  // the file got a report line: it is a RIFF WAVE file
    FileOutcome outcome = FileOutcome::WavRefused;
    std::uint64_t dataSize = 0;  // the data chunk's bytes, before the loop and the cut
};

// The same pipeline on an input that is already open, writing to output
// (a file on disk or a memory sink).
FileResult convertOpenedFile(ConversionJob& job, const Settings& settings, platform::InputFile& input,
                             platform::OutputFile& output);

// The same pipeline for a sample of an instrument, up to its data: the
// file's line is complete, and for a converted file job holds its completed
// XI header and, in wav.dataSize, its sample's bytes from dataStart +
// cutBytes, which the instrument's file takes later. No XI file of its own is
// written; a stale one goes as the converter removes it.
FileResult analyseOpenedFile(ConversionJob& job, const Settings& settings, platform::InputFile& input,
                             platform::OutputFile& output);

// Whether a file of that outcome was converted: its sample was written.
bool madeXiFile(FileOutcome outcome);

// The converter's pipeline on an open input for run.job, and the file's
// record to run.files: for a file the converter refuses, with what
// krivelan-pack would change to convert it.
void convertAndTell(RunContext& run, const Settings& settings, platform::InputFile& input,
                    platform::OutputFile& output);

// Tells files, a system's sink (nullptr: none), what became of a reported
// file; change and copy as in FileRecord.
void tellFileFinished(const FileSink* files, const ConversionJob& job, const FileResult& result,
                      std::string_view change = {}, platform::InputFile* copy = nullptr);

// Clears job for the search's current match, under its name as spelled and
// upper-cased; or for a match of that name.
void startJob(ConversionJob& job, const platform::DirectorySearch& search);
void startJob(ConversionJob& job, std::string_view name);

// The output name: the name up to its last dot (when that dot is not its
// first character), then ".XI".
void outputNameFor(ConversionJob& job);
