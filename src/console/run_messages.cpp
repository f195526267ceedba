/*
 * Writes the help screen and a run's messages piece by piece through the console's colour, text
 * and line end calls. The help screen is a title line followed by a table of coloured pieces in
 * order; an error is one light red line with a light grey hint below it. The overloads that take
 * their texts as parameters do the work, and the shorter ones pass the converter's own. Nothing is
 * kept here between calls, so the text starts wherever the console's cursor stands.
 */
#include "console/run_messages.h"

#include <cstddef>

#include "console/console.h"
#include "utf8.h"

namespace console {
namespace {

// The title: the name, the version and the note sign, then the description
// from column 42 on, all in white.
constexpr std::string_view TITLE = "    KRIVELAN v" KRIVELAN_VERSION "♫";
constexpr std::string_view DESCRIPTION = "8/16 bit mono WAV to XI converter";
// Counted from 1, so 41 cells lie before the description.
constexpr std::size_t DESCRIPTION_COLUMN = 42;

// The rest of the help screen piece by piece; a line of several pieces ends
// with its last.
constexpr HelpPiece HELP_SCREEN[] = {
    {WHITE, "    ──────────────────────────────────────────────────────────────────────", true},
    {LIGHT_GREY, "", true},
    {LIGHT_GREY, "    You will find the original recording speed at \"Q\"-key, no matter what", true},
    {LIGHT_GREY, "    sampling frequency - ", false},
    {CYAN, "\"Frequency to FT2 RelNote/FineTune\"", false},
    {LIGHT_GREY, " conversion!", true},
    {LIGHT_GREY, "    NEW: loop \"detection\" (COOL EDIT script \"crossfade full\") COOL RUULEZ!", true},
    {LIGHT_GREY, "", true},
    {LIGHT_GREY, "    usage       :  KRIVELAN wav-filename [percent]", true},
    {LIGHT_GREY, "    ~~~~~~~~~~~~~", true},
    {LIGHT_GREY, "", true},
    {LIGHT_GREY, "    description :  wav-filename     ─→  must be there, wildcards allowed", true},
    {LIGHT_GREY, "    ~~~~~~~~~~~~~", true},
    {LIGHT_GREY, "                   percent          ─→  integer value between 0 and 100,", true},
    {DARK_GREY, "                     ( 5 = default)     ", false},
    {LIGHT_GREY, "conversion starts with the first", true},
    {DARK_GREY, "                     (-1 = IDIOT mode   ", false},
    {LIGHT_GREY, "sample which fits that minimum -", true},
    {DARK_GREY, "                       means 1:1 copy)  ", false},
    {LIGHT_GREY, "exactly: from previous zero cross", true},
    {LIGHT_GREY, "", true},
    {LIGHT_GREY, "    example     :  KRIVELAN *.* 20  ─→  converts all WAV's of current", true},
    {LIGHT_GREY, "    ~~~~~~~~~~~~~                       directory triggered with 20 %", false},
};

// Below a run's message in light red: the hint to the help screen.
void reportHelpHint(std::string_view helpCall) {
    setTextColour(LIGHT_GREY);
    writeText("Call ");
    writeText(helpCall);
    writeText(" for commandline description!");
    writeLineEnd();
}

void reportHelpTitle(std::string_view title, std::string_view description) {
    constexpr std::string_view BLANKS = "                                        ";
    // Characters are counted, not bytes: the note sign takes three bytes in UTF-8 but one cell, so
    // a byte count would pull the description two columns to the left.
    const std::size_t titleCells = utf8::countCharacters(title);
    setTextColour(WHITE);
    writeText(title);
    // A title of 20 cells gets 42 - 1 - 20 = 21 blanks. The comparison guards the unsigned
    // subtraction: from 42 cells on it would wrap to a huge count, and substr would then give the
    // whole run of blanks. Such a title gets none, and the description follows it directly.
    writeText(BLANKS.substr(0, titleCells < DESCRIPTION_COLUMN ? DESCRIPTION_COLUMN - 1 - titleCells : 0));
    writeText(description);
    writeLineEnd();
}

}  // namespace

void reportHelpScreen(std::string_view title, std::string_view description, std::span<const HelpPiece> pieces) {
    reportHelpTitle(title, description);
    for (const HelpPiece& piece : pieces) {
        setTextColour(piece.colour);
        writeText(piece.text);
        // A piece that does not end its line leaves the cursor behind its text, so the next piece
        // continues the row in its own colour.
        if (piece.endsLine) writeLineEnd();
    }
}

void reportHelpScreen() { reportHelpScreen(TITLE, DESCRIPTION, HELP_SCREEN); }

void reportParameterError(std::string_view helpCall) {
    setTextColour(LIGHT_RED);
    writeText("Only integer % values 0...100 accepted or -1 for 'idiot' mode!");
    writeLineEnd();
    // The hint sets its own colour, so the light red stays confined to the first line.
    reportHelpHint(helpCall);
}

void reportNoSuchFile(std::string_view pattern, std::string_view helpCall) {
    setTextColour(LIGHT_RED);
    writeText("No such file found: '");
    writeText(pattern);
    writeText("'");
    writeLineEnd();
    reportHelpHint(helpCall);
}

void reportNoSuchFile(std::string_view pattern) { reportNoSuchFile(pattern, CONVERTER_HELP_CALL); }

void reportUnknownOption(std::string_view option, std::string_view helpCall) {
    setTextColour(LIGHT_RED);
    writeText("Unknown option: '");
    writeText(option);
    writeText("'");
    writeLineEnd();
    reportHelpHint(helpCall);
}

void reportRunEnd() {
    // Set before the line end, so that the colour of the last message does not carry over to what
    // is written next.
    setTextColour(LIGHT_GREY);
    writeLineEnd();
}

}  // namespace console
