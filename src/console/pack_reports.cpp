/*
 * Builds krivelan-pack's own lines out of the shared console calls and keeps no state between
 * them. A message with variable parts is first joined in a local row buffer, then written by one
 * routine that picks the starting column from the text's length and ends the row. Such rows expect
 * the cursor on a free row, so the file's line must have been ended before them. Lines that begin
 * with a file name have reportName write the name and arrow first, then go on at column 24 of the
 * same row.
 */
#include "console/pack_reports.h"

#include "console/console.h"
#include "console/number_format.h"
#include "console/reports.h"
#include "console/run_messages.h"
#include "krivelan.h"
#include "utf8.h"

namespace pack {
namespace {

using console::CYAN;
using console::DARK_GREY;
using console::LIGHT_GREY;
using console::WHITE;

constexpr std::string_view TITLE = "    KRIVELAN-PACK v" KRIVELAN_VERSION "♫";
constexpr std::string_view DESCRIPTION = "WAV and AIFF files to XI instruments";

// A piece marked false shares its row with the piece after it, which lets the colour change within
// a row. The last piece is false as well, so that the last line stays unended.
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
    {LIGHT_GREY, "    ~~~~~~~~~~~~~  percent          ─→  integer value between 0 and 100,", true},
    {DARK_GREY, "                     ( 5 = default)     ", false},
    {LIGHT_GREY, "conversion starts with the first", true},
    {DARK_GREY, "                     (-1 = IDIOT mode   ", false},
    {LIGHT_GREY, "sample which fits that minimum -", true},
    {DARK_GREY, "                       means 1:1 copy)  ", false},
    {LIGHT_GREY, "exactly: from previous zero cross", true},
    {LIGHT_GREY, "                   --stored, -s     ─→  loops and root notes stored in files", true},
    {LIGHT_GREY, "                   --note-names, -n ─→  else root notes from names (Piano_C4)", true},
    {LIGHT_GREY, "                   --c3             ─→  names call middle C C3, not C4", true},
    {LIGHT_GREY, "                   --instruments, -i ─→ one instrument of files named by note", true},
    {LIGHT_GREY, "                   --help, -h, /?   ─→  this screen (--version: the version)", true},
    {LIGHT_GREY, "", true},
    {LIGHT_GREY, "    example     :  krivelan-pack '*.*' 20  ─→  converts all WAV and AIFF", true},
    {LIGHT_GREY, "    ~~~~~~~~~~~~~                              files, triggered with 20 %", false},
};

// The column where reportError puts its message too, so both kinds of row line up.
constexpr int CHANGE_COLUMN = 24;
constexpr int REPORT_COLUMNS = 80;

using RowText = FixedText<80>;

// Width 1 means no padding, so the number sits directly behind the words before it.
void appendInteger(RowText& row, std::uint32_t number) {
    row.append(console::formatInteger(number, 1).view());
}

// A row of its own below a file's line, from column 24 or further left.
void reportRow(int colour, std::string_view text) {
    // Counted in characters, not bytes, because each character fills one cell: "µ" is two bytes
    // but one column.
    const auto cells = static_cast<int>(utf8::countCharacters(text));
    // The text ends by the last column but one: one that fills the row's
    // last column moves the console on to the next row, and the line end
    // behind it would leave an empty row.
    const int fitting = REPORT_COLUMNS - cells;
    // 56 cells leave 24, so the text runs from column 24 to 79; 60 cells leave 20 and run from 20
    // to 79. From 79 cells on it starts at column 1, since moveTo ignores a column below 1.
    console::moveTo(fitting < CHANGE_COLUMN ? (fitting > 1 ? fitting : 1) : CHANGE_COLUMN, console::currentRow());
    console::setTextColour(colour);
    console::writeText(text);
    console::writeLineEnd();
}

}  // namespace

void reportPackHelpScreen() { console::reportHelpScreen(TITLE, DESCRIPTION, HELP_SCREEN); }

void reportPackVersion() {
    console::setTextColour(LIGHT_GREY);
    console::writeText("krivelan-pack " KRIVELAN_VERSION);
    console::writeLineEnd();
}

void reportChange(std::string_view change) { reportRow(LIGHT_GREY, change); }

void reportStoredLoop(std::string_view kind, std::uint32_t firstFrame, std::uint32_t lastFrame) {
    RowText row;
    row.assign("stored loop: ");
    row.append(kind);
    row.append(", frames ");
    appendInteger(row, firstFrame);
    row.append(" to ");
    appendInteger(row, lastFrame);
    reportRow(LIGHT_GREY, row.view());
}

void reportLoopLeftOut(std::string_view reason) {
    RowText row;
    row.assign("stored loop left out: ");
    row.append(reason);
    reportRow(console::LIGHT_RED, row.view());
}

void reportRootNote(std::string_view note, int cents, std::string_view source) {
    RowText row;
    row.assign("root note ");
    row.append(note);
    // The sign is written as text and the magnitude behind it, as appendInteger takes only
    // unsigned numbers: -12 gives " -12 cents". Zero cents leaves the whole part out.
    if (cents != 0) {
        row.append(cents > 0 ? " +" : " -");
        appendInteger(row, static_cast<std::uint32_t>(cents > 0 ? cents : -cents));
        row.append(" cents");
    }
    row.append(" from ");
    row.append(source);
    reportRow(LIGHT_GREY, row.view());
}

void reportInstrument(std::string_view fileName, std::size_t samples, std::string_view lowestNote,
                      std::string_view highestNote) {
    console::reportName(fileName);
    console::moveTo(CHANGE_COLUMN, console::currentRow());
    // Set anew because reportName leaves the colour at light red.
    console::setTextColour(WHITE);
    console::writeText(console::formatInteger(static_cast<std::int64_t>(samples), 3).view());
    console::setTextColour(LIGHT_GREY);
    console::writeText(samples == 1 ? " sample, root note " : " samples, root notes ");
    console::setTextColour(WHITE);
    console::writeText(lowestNote);
    // With one sample the range is a single note, so highestNote is not shown.
    if (samples > 1) {
        console::setTextColour(LIGHT_GREY);
        console::writeText(" to ");
        console::setTextColour(WHITE);
        console::writeText(highestNote);
    }
    console::writeLineEnd();
}

void reportNoteTaken(std::string_view fileName, std::string_view note) {
    RowText message;
    message.assign("note ");
    message.append(note);
    message.append(" taken by an earlier file");
    console::reportName(fileName);
    // reportError moves to column 24, adds the "!" and ends the line, so the message brings none
    // of these.
    console::reportError(message.view());
}

}  // namespace pack
