#include "driver/pack_run.h"

#include "console/pack_reports.h"
#include "console/reports.h"
#include "console/run_messages.h"
#include "driver/batch.h"
#include "driver/command_line.h"
#include "driver/pack_command_line.h"
#include "driver/pack_sampler.h"
#include "driver/program_frame.h"
#include "platform/platform.h"
#include "prepare/preparation.h"

namespace {

enum ExitStatus { CONVERTED = 0, NOT_CONVERTED = 1, WRONG_ARGUMENT = 2 };

using platform::FileOutcome;

// The run's settings and options, read once from the command line.
struct Run {
    Settings settings;
    PackOptions options;
};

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
// The rows below a converted file's line: what was changed, and what was
// taken from the file beyond its samples.
void reportTaken(const FileResult& result, const prepare::Preparation& preparation, prepare::Prepared prepared,
                 const SamplerChoice& choice) {
    if (prepared == prepare::Prepared::Changed) pack::reportChange(preparation.change.view());
    if (result.outcome != FileOutcome::WavRefused) reportSamplerChoice(choice);
}

bool packFile(ConversionJob& job, const Run& run, std::string_view directory, OutputName& removed) {
    static prepare::Preparation preparation;
    static SamplerChoice choice;
    platform::InputFile file;
    const bool opened = platform::openInput(file, directory, job.realName.view()) ||
                        (directory.empty() && job.foundName.view() == removed.view());
    platform::InputFile copy;
    platform::OutputFile output;
    FileResult result;
    const prepare::Prepared prepared = prepare::prepareFile(preparation, file, copy);
    if (prepared == prepare::Prepared::AsIs || prepared == prepare::Prepared::Changed) {
        chooseSamplerData(job, run.options, file, prepare::dataFrames(preparation, prepared, file), choice);
        platform::InputFile& converted = prepared == prepare::Prepared::Changed ? copy : file;
        result = convertOpenedFile(job, run.settings, converted, output);
        reportTaken(result, preparation, prepared, choice);
        const bool changed = prepared == prepare::Prepared::Changed;
        tellFileFinished(job, result, changed ? preparation.change.view() : "", changed ? &copy : nullptr);
    } else if (prepared == prepare::Prepared::Refused) {
        tellFileFinished(job, refuse(job, preparation.refusal.view()));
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

bool packMatches(platform::DirectorySearch& search, const Run& run) {
    // One job for the whole walk, cleared before each match.
    static ConversionJob job;
    static OutputName removed;
    removed.assign("");
    bool allDone = true;
    do {
        startJob(job, search);
        allDone = packFile(job, run, search.directory, removed) && allDone;
    } while (platform::findNext(search));
    return allDone;
}

int convertMatches(const Run& run) {
    platform::DirectorySearch search;
    int status = NOT_CONVERTED;
    if (!platform::findFirst(search, run.settings.searchPath)) {
        console::reportNoSuchFile(run.settings.pattern, pack::HELP_CALL);
    } else {
        if (packMatches(search, run)) status = CONVERTED;
        console::reportRunEnd();
    }
    platform::closeSearch(search);
    return status;
}

int runWithArguments(const std::vector<std::string>& arguments) {
    static Run run;
    switch (readPackCommandLine(arguments, run.settings, run.options)) {
        case PackRequest::Help: pack::reportPackHelpScreen(); return CONVERTED;
        case PackRequest::Version: pack::reportPackVersion(); return CONVERTED;
        case PackRequest::WrongCount: pack::reportPackHelpScreen(); return WRONG_ARGUMENT;
        case PackRequest::WrongArgument: return WRONG_ARGUMENT;
        case PackRequest::Convert: break;
    }
    return convertMatches(run);
}

}  // namespace

int runPack(const std::vector<std::string>& arguments) { return runOnConsole(arguments, runWithArguments); }
