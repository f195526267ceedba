#include "console/pack_reports.h"

#include "console/console.h"
#include "console/run_messages.h"
#include "utf8.h"

namespace pack {
namespace {

using console::CYAN;
using console::DARK_GREY;
using console::LIGHT_GREY;
using console::WHITE;

constexpr std::string_view TITLE = "    KRIVELAN-PACK v" KRIVELAN_VERSION "♫";
constexpr std::string_view DESCRIPTION = "WAV and AIFF files to XI instruments";

constexpr console::HelpPiece HELP_SCREEN[] = {
    {WHITE, "    ──────────────────────────────────────────────────────────────────────", true},
    {LIGHT_GREY, "", true},
    {LIGHT_GREY, "    Converts as KRIVELAN does, and first ", false},
    {CYAN, "changes what KRIVELAN refuses", false},
    {LIGHT_GREY, ": mixes", true},
    {LIGHT_GREY, "    stereo and more channels to mono, turns 24- and 32-bit, float, A-law and", true},
    {LIGHT_GREY, "    µ-law samples into 16 bits, mends wrong lengths, and reads AIFF files.", true},
    {LIGHT_GREY, "", true},
    {LIGHT_GREY, "    usage       :  krivelan-pack [option]... pattern [percent]", true},
    {LIGHT_GREY, "    ~~~~~~~~~~~~~", true},
    {LIGHT_GREY, "", true},
    {LIGHT_GREY, "    description :  pattern          ─→  must be there, wildcards allowed", true},
    {LIGHT_GREY, "    ~~~~~~~~~~~~~", true},
    {LIGHT_GREY, "                   percent          ─→  integer value between 0 and 100,", true},
    {DARK_GREY, "                     ( 5 = default)     ", false},
    {LIGHT_GREY, "conversion starts with the first", true},
    {DARK_GREY, "                     (-1 = IDIOT mode   ", false},
    {LIGHT_GREY, "sample which fits that minimum -", true},
    {DARK_GREY, "                       means 1:1 copy)  ", false},
    {LIGHT_GREY, "exactly: from previous zero cross", true},
    {LIGHT_GREY, "                   --help, -h, /?   ─→  this screen", true},
    {LIGHT_GREY, "                   --version        ─→  the version", true},
    {LIGHT_GREY, "", true},
    {LIGHT_GREY, "    example     :  krivelan-pack '*.*' 20  ─→  converts all WAV and AIFF", true},
    {LIGHT_GREY, "    ~~~~~~~~~~~~~                              files, triggered with 20 %", false},
};

constexpr int CHANGE_COLUMN = 24;
constexpr int REPORT_COLUMNS = 80;

}  // namespace

void reportPackHelpScreen() { console::reportHelpScreen(TITLE, DESCRIPTION, HELP_SCREEN); }

void reportPackVersion() {
    console::setTextColour(LIGHT_GREY);
    console::writeText("krivelan-pack " KRIVELAN_VERSION);
    console::writeLineEnd();
}

void reportChange(std::string_view change) {
    const auto cells = static_cast<int>(utf8::countCharacters(change));
    // The text ends by the last column but one: one that fills the row's
    // last column moves the console on to the next row, and the line end
    // behind it would leave an empty row.
    const int fitting = REPORT_COLUMNS - cells;
    console::moveTo(fitting < CHANGE_COLUMN ? (fitting > 1 ? fitting : 1) : CHANGE_COLUMN, console::currentRow());
    console::setTextColour(LIGHT_GREY);
    console::writeText(change);
    console::writeLineEnd();
}

}  // namespace pack
