/*
 * Prints the bank tool's help screen and its result lines through the shared console functions,
 * which hold one cursor and one current text colour. A result line starts with reportName; the
 * outcome then follows on the same row, piece by piece, with the colour set before each piece that
 * needs a new one. The order of calls is therefore the order on screen, and nothing is kept here
 * between calls.
 */
#include "console/bank_reports.h"

#include "console/console.h"
#include "console/number_format.h"
#include "console/reports.h"
#include "console/run_messages.h"

namespace bank {
namespace {

using console::CYAN;
using console::DARK_GREY;
using console::LIGHT_GREY;
using console::WHITE;

constexpr std::string_view HELP_CALL = "KRIVELAN-BANK /?";
// The literals are joined at compile time, so KRIVELAN_VERSION must be a macro that expands to a
// string literal; a constexpr variable would not compile here.
constexpr std::string_view TITLE = "    KRIVELAN-BANK v" KRIVELAN_VERSION "♫";
constexpr std::string_view DESCRIPTION = "XI instruments to one XM module";

// A piece marked false is continued by the next one on the same row, which is how one row gets two
// colours: "into one ", "XM module" and ", which a" make a single line.
constexpr console::HelpPiece HELP_SCREEN[] = {
    {WHITE, "    ──────────────────────────────────────────────────────────────────────", true},
    {LIGHT_GREY, "", true},
    {LIGHT_GREY, "    Puts the instruments of many XI files into one ", false},
    {CYAN, "XM module", false},
    {LIGHT_GREY, ", which a", true},
    {LIGHT_GREY, "    tracker opens with all of them in place, each named after its WAV file.", true},
    {LIGHT_GREY, "    A module holds up to 128 of them; more make NAME-1.XM, NAME-2.XM, ...", true},
    {LIGHT_GREY, "", true},
    {LIGHT_GREY, "    usage       :  KRIVELAN-BANK xm-filename xi-filename", true},
    {LIGHT_GREY, "    ~~~~~~~~~~~~~", true},
    {LIGHT_GREY, "", true},
    {LIGHT_GREY, "    description :  xm-filename      ─→  the module to write, in the current", true},
    {LIGHT_GREY, "    ~~~~~~~~~~~~~                       directory", true},
    {LIGHT_GREY, "                   xi-filename      ─→  must be there, wildcards allowed,", true},
    {DARK_GREY, "                     (in name order)    ", false},
    {LIGHT_GREY, "files that are no XI files are named", true},
    {LIGHT_GREY, "                                        and left out", true},
    {LIGHT_GREY, "", true},
    {LIGHT_GREY, "    example     :  KRIVELAN-BANK BANK.XM *.XI  ─→  all XI files of current", true},
    {LIGHT_GREY, "    ~~~~~~~~~~~~~                                  directory in BANK.XM", false},
};

// Where the converter's lines show a file's outcome.
constexpr int OUTCOME_COLUMN = 24;

// Reads the row at the time of the call, so the name must already be written and its line not yet
// ended. The colour stays set afterwards.
void writeAtOutcome(int colour, std::string_view text) {
    console::moveTo(OUTCOME_COLUMN, console::currentRow());
    console::setTextColour(colour);
    console::writeText(text);
}

}  // namespace

void reportBankHelpScreen() { console::reportHelpScreen(TITLE, DESCRIPTION, HELP_SCREEN); }

void reportBankNoSuchFile(std::string_view pattern) { console::reportNoSuchFile(pattern, HELP_CALL); }

void reportInstrument(std::string_view fileName, std::size_t number, std::string_view instrumentName) {
    console::reportName(fileName);
    writeAtOutcome(LIGHT_GREY, "instrument ");
    console::setTextColour(WHITE);
    // The view is used within the statement that makes the formatted number; kept in a variable,
    // it could outlive its text.
    console::writeText(console::formatInteger(static_cast<std::int64_t>(number), 3).view());
    console::setTextColour(LIGHT_GREY);
    console::writeText(": ");
    console::setTextColour(WHITE);
    console::writeText(instrumentName);
    console::writeLineEnd();
}

void reportProblem(std::string_view fileName, std::string_view problem) {
    console::reportName(fileName);
    console::reportError(problem);
}

void reportModule(std::string_view moduleFileName, std::size_t instruments, std::string_view moduleName) {
    console::reportName(moduleFileName);
    writeAtOutcome(WHITE, console::formatInteger(static_cast<std::int64_t>(instruments), 3).view());
    console::setTextColour(LIGHT_GREY);
    // Only exactly 1 takes the singular; 12 gives "instruments in", and so would 0.
    console::writeText(instruments == 1 ? " instrument in \"" : " instruments in \"");
    console::setTextColour(WHITE);
    console::writeText(moduleName);
    console::setTextColour(LIGHT_GREY);
    console::writeText("\"");
    console::writeLineEnd();
}

}  // namespace bank
