/*
 * Reads the arguments into settings, then walks the matching files and packs each, singly or
 * grouped into instruments. runOnConsole supplies the context, whose one job is readied again
 * before each file packed singly. The search is closed after the walk whether or not anything
 * matched.
 */
#include "driver/pack_run.h"

#include "console/pack_reports.h"
#include "console/run_messages.h"
#include "driver/batch.h"
#include "driver/pack_command_line.h"
#include "driver/pack_file.h"
#include "driver/pack_instruments.h"
#include "driver/program_frame.h"
#include "platform/platform.h"

namespace {

enum ExitStatus { CONVERTED = 0, NOT_CONVERTED = 1, WRONG_ARGUMENT = 2 };

bool packMatches(platform::DirectorySearch& search, const PackRun& run) {
    OutputName removed;
    if (run.options.instruments) return packWithInstruments(search, run, removed);
    bool allDone = true;
    // findFirst has already put the first match into search, so the body runs before findNext is
    // asked.
    do {
        startJob(run.context.job, search);
        // packFile stands left of && so that it runs for every match: the other way round, one
        // failure would skip all files after it.
        allDone = packFile(run.context.job, run, search.directory, removed).done && allDone;
    } while (platform::findNext(search));
    return allDone;
}

int convertMatches(const PackRun& run) {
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

int runWithArguments(const std::vector<std::string>& arguments, RunContext& context) {
    PackRun run{{}, {}, context};
    // Only Convert goes on to the search; the other requests return their status here.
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
