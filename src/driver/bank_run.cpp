/*
 * Collects the XI files that match a pattern and writes them into one or more XM modules. Two
 * passes go over the files: the first opens and checks each match and keeps the names and identity
 * of the usable ones, the second opens them again while the modules are written, so only one
 * instrument is held at a time. The entries are cut into consecutive groups, one for each module,
 * and a module is committed only after all its instruments were appended. The exit status sums up
 * whether every module got that far.
 */
#include "driver/bank_run.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "console/bank_reports.h"
#include "bank/module_names.h"
#include "bank/xi_input.h"
#include "bank/xm_writer.h"
#include "console/console.h"
#include "console/run_messages.h"
#include "driver/command_line.h"
#include "driver/own_inputs.h"
#include "driver/program_frame.h"
#include "platform/platform.h"

namespace {

// Unscoped, so that the values convert to the int that the run returns.
enum ExitStatus { WRITTEN = 0, NOT_WRITTEN = 1, WRONG_COMMAND_LINE = 2 };

// A usable XI file among the matches.
struct BankEntry {
    std::string realName;   // as spelled on disk: what is opened
    std::string shownName;  // letters a to z upper-cased, as the converter shows names
    // Taken while the file was open for checking; writeModule uses it to keep a module from
    // replacing an input.
    platform::FileIdentity identity;
};

// Opens and checks one match; the problem is empty when it is usable.
std::string_view openXiFile(bank::XiInput& xi, platform::InputFile& input, std::string_view directory,
                            std::string_view name) {
    // On this path xi is not touched and may still hold an earlier file's contents, so callers
    // must go by the returned problem before they use it.
    if (!platform::openInput(input, directory, name)) return "can't read XI file";
    bank::readXiInput(xi, input);
    return xi.problem;
}

// The usable XI files among the matches, in the search's order; each
// unusable one gets its line now.
std::vector<BankEntry> listXiFiles(platform::DirectorySearch& search) {
    std::vector<BankEntry> entries;
    bank::XiInput xi;
    // The search already stands on its first match when it gets here, so the body runs before
    // findNext is asked for another.
    do {
        // The names are copied because the search moves on while the entries stay until the
        // modules are written.
        BankEntry entry{std::string(search.name.view()), std::string(search.name.view()), {}};
        upcaseName(entry.shownName);
        platform::InputFile input;
        const std::string_view problem = openXiFile(xi, input, search.directory, entry.realName);
        entry.identity = input.identity;
        platform::closeInput(input);
        if (problem.empty()) {
            entries.push_back(std::move(entry));
        } else {
            bank::reportProblem(entry.shownName, problem);
        }
    } while (platform::findNext(search));
    return entries;
}

// Reads the instrument again, as the module takes it: a file that changed
// since it was listed may no longer be usable.
bool appendEntry(platform::OutputFile& output, const BankEntry& entry, std::string_view directory,
                 std::size_t number) {
    bank::XiInput xi;
    platform::InputFile input;
    const bool usable = openXiFile(xi, input, directory, entry.realName).empty();
    // Taken even when the file turned out unusable, but the name is written or shown only for one
    // that is usable.
    const bank::InstrumentName name = bank::instrumentName(xi.header);
    // The input must still be open here, since the instrument is appended from it; an unusable
    // file is not appended at all.
    const bool appended = usable && bank::appendInstrument(output, xi, name.view(), input);
    platform::closeInput(input);
    if (appended) {
        bank::reportInstrument(entry.shownName, number, name.view());
    } else {
        bank::reportProblem(entry.shownName, "can't read XI file");
    }
    return appended;
}

bool writeModule(std::string_view moduleName, std::span<const BankEntry> instruments,
                 std::span<const BankEntry> allEntries, std::string_view directory) {
    platform::OutputFile output;
    // The number of instruments is given before the first one is appended, so exactly that many
    // have to follow. That is why a single failed instrument below discards the whole module
    // instead of being left out.
    if (!bank::beginModule(output, moduleName, instruments.size())) {
        bank::reportProblem(moduleName, "can't write XM file");
        return false;
    }
    for (std::size_t k = 0; k < instruments.size(); ++k) {
        if (!appendEntry(output, instruments[k], directory, k + 1)) {
            platform::discardOutput(output);
            bank::reportProblem(moduleName, "XM file not written");
            return false;
        }
    }
    // A module never replaces one of the bank's own inputs.
    const platform::FileIdentity input =
        inputUnder(moduleName, allEntries, [](const BankEntry& entry) { return entry.identity; });
    // The identity was looked up among all entries, not just this module's group, so an input that
    // belongs to another module is protected too.
    if (!platform::commitOutput(output, input)) {
        bank::reportProblem(moduleName, "can't write XM file");
        return false;
    }
    bank::reportModule(moduleName, instruments.size(), bank::MODULE_NAME_TEXT);
    return true;
}

bool writeModules(std::string_view given, std::span<const BankEntry> entries, std::string_view directory) {
    const std::size_t count = bank::modulesFor(entries.size());
    bool allWritten = true;
    for (std::size_t index = 0; index < count; ++index) {
        const std::size_t first = index * xm::MAX_INSTRUMENTS;
        // With 300 entries and 128 to a module, index 2 starts at 256 and takes min(128, 300 -
        // 256) = 44 instruments.
        const auto instruments = entries.subspan(first, std::min(xm::MAX_INSTRUMENTS, entries.size() - first));
        // The call stands left of && so that it runs even after an earlier module failed; the
        // other way round, the first failure would skip all later modules.
        allWritten = writeModule(bank::moduleName(given, index, count).view(), instruments, entries, directory) &&
                     allWritten;
    }
    return allWritten;
}

int runWithArguments(const std::vector<std::string>& arguments, RunContext&) {
    if (arguments.size() != 2 || arguments[0] == "/?") {
        bank::reportBankHelpScreen();
        // A lone /? is a request and counts as success; /? with a second argument shows the same
        // screen but returns 2. The size is tested first, so an empty argument list is never
        // indexed.
        return arguments.size() == 1 && arguments[0] == "/?" ? WRITTEN : WRONG_COMMAND_LINE;
    }
    const std::string& given = arguments[0];
    platform::DirectorySearch search;
    // Stays at 1 when nothing matches, when no match is usable and when a module fails.
    int status = NOT_WRITTEN;
    if (!platform::findFirst(search, arguments[1])) {
        // Only this copy for the message is upper-cased; the search itself used the pattern as
        // typed.
        std::string pattern = arguments[1];
        upcaseName(pattern);
        bank::reportBankNoSuchFile(pattern);
    } else {
        const std::vector<BankEntry> entries = listXiFiles(search);
        if (entries.empty()) {
            bank::reportProblem(given, "no XI file to put in it");
        } else if (writeModules(given, entries, search.directory)) {
            status = WRITTEN;
        }
        console::reportRunEnd();
    }
    // Comes after the modules are written, because they still open their files through the
    // search's directory.
    platform::closeSearch(search);
    return status;
}

}  // namespace

int runBank(const std::vector<std::string>& arguments) { return runOnConsole(arguments, runWithArguments); }
