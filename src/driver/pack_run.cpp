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

// One match through the preparing stage and the converter's pipeline;
// false when the file could not be read or its XI file not written.
bool packFile(ConversionJob& job, const Settings& settings, std::string_view directory) {
    static prepare::Preparation preparation;
    platform::InputFile file;
    const bool opened = platform::openInput(file, directory, job.realName.view());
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
    platform::closeInput(copy);
    platform::closeInput(file);
    return opened && result.outcome != FileOutcome::CantRead && result.outcome != FileOutcome::CantWrite;
}

bool packMatches(platform::DirectorySearch& search, const Settings& settings) {
    // One job for the whole walk, cleared before each match.
    static ConversionJob job;
    bool allDone = true;
    do {
        startJob(job, search);
        allDone = packFile(job, settings, search.directory) && allDone;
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
