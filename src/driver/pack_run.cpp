#include "driver/pack_run.h"

#include "console/pack_reports.h"
#include "console/reports.h"
#include "console/run_messages.h"
#include "driver/batch.h"
#include "driver/command_line.h"
#include "driver/pack_command_line.h"
#include "driver/program_frame.h"
#include "platform/platform.h"
#include "prepare/preparation.h"

namespace {

enum ExitStatus { CONVERTED = 0, NOT_CONVERTED = 1, WRONG_ARGUMENT = 2 };

using platform::FileOutcome;

// A file that cannot be decoded gets its line with the reason, as the
// converter's refusals do.
FileResult refuse(ConversionJob& job, std::string_view refusal) {
    console::reportName(job.foundName.view());
    job.errorMessage = refusal;
    console::reportError(refusal);
    return {true, FileOutcome::WavRefused, 0};
}

// Whether the converter removed the file's stale XI file.
bool removedStaleFile(FileOutcome outcome) {
    return outcome == FileOutcome::MaxAmpRefused || outcome == FileOutcome::InvalidRate;
}

using OutputName = decltype(ConversionJob::outputName);

// One match through the preparing stage and the converter's pipeline;
// false when the file could not be opened or read or its XI file not
// written. A refused file's stale XI file goes (the last one's name is kept
// in removed): when that file is a later match, it is gone by its turn,
// which is no failure to open it. Names compare upper-cased, as a system
// without case removes it under either spelling.
bool packFile(ConversionJob& job, const Settings& settings, std::string_view directory, OutputName& removed) {
    static prepare::Preparation preparation;
    platform::InputFile file;
    const bool opened = platform::openInput(file, directory, job.realName.view()) ||
                        (directory.empty() && job.foundName.view() == removed.view());
    platform::InputFile copy;
    platform::OutputFile output;
    FileResult result;
    switch (prepare::prepareFile(preparation, file, copy)) {
        case prepare::Prepared::NotSound: break;
        case prepare::Prepared::AsIs:
            result = convertOpenedFile(job, settings, file, output);
            tellFileFinished(job, result);
            break;
        case prepare::Prepared::Refused:
            tellFileFinished(job, refuse(job, preparation.refusal.view()));
            break;
        case prepare::Prepared::Changed:
            result = convertOpenedFile(job, settings, copy, output);
            pack::reportChange(preparation.change.view());
            tellFileFinished(job, result, preparation.change.view(), &copy);
            break;
    }
    // Also a read that failed in the header, where the row can only tell
    // what the header seemed to hold; the copy's failures end in CantRead.
    const bool fileRead = !file.readFailed;
    platform::closeInput(copy);
    platform::closeInput(file);
    if (removedStaleFile(result.outcome)) removed = job.outputName;
    return opened && fileRead && result.outcome != FileOutcome::CantRead &&
           result.outcome != FileOutcome::CantWrite;
}

bool packMatches(platform::DirectorySearch& search, const Settings& settings) {
    // One job for the whole walk, cleared before each match.
    static ConversionJob job;
    static OutputName removed;
    removed.assign("");
    bool allDone = true;
    do {
        startJob(job, search);
        allDone = packFile(job, settings, search.directory, removed) && allDone;
    } while (platform::findNext(search));
    return allDone;
}

int convertMatches(const Settings& settings) {
    platform::DirectorySearch search;
    int status = NOT_CONVERTED;
    if (!platform::findFirst(search, settings.searchPath)) {
        console::reportNoSuchFile(settings.pattern, pack::HELP_CALL);
    } else {
        if (packMatches(search, settings)) status = CONVERTED;
        console::reportRunEnd();
    }
    platform::closeSearch(search);
    return status;
}

int runWithArguments(const std::vector<std::string>& arguments) {
    Settings settings;
    switch (readPackCommandLine(arguments, settings)) {
        case PackRequest::Help: pack::reportPackHelpScreen(); return CONVERTED;
        case PackRequest::Version: pack::reportPackVersion(); return CONVERTED;
        case PackRequest::WrongCount: pack::reportPackHelpScreen(); return WRONG_ARGUMENT;
        case PackRequest::WrongArgument: return WRONG_ARGUMENT;
        case PackRequest::Convert: break;
    }
    return convertMatches(settings);
}

}  // namespace

int runPack(const std::vector<std::string>& arguments) { return runOnConsole(arguments, runWithArguments); }
