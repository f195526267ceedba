/*
 * Checks how a run's arguments become settings, the help screen or the two-line parameter error,
 * and how an output name is formed from a found one. Tests that look at the screen first call
 * startGrid, which leaves the cursor on row 3 of a cleared recorded grid, so row 3 is where the
 * first message must appear and where silence is proved. They then read characters, colours and
 * cursor back through the screen helpers. The output name tests need no console, only a job with
 * its found name assigned.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/renderers.h"
#include "driver/batch.h"
#include "driver/command_line.h"
#include "support/console_screen.h"
#include "utf8.h"

namespace {

// One second argument and the settings it must give; for a refused argument the levels are not
// compared.
struct SecondArgument {
    const char* text;
    std::optional<int> percent;  // empty: the parameter error
    bool idiotMode;
    // Both levels are the percentage of the full scale, 127 or 32767, with the fraction dropped:
    // 50 gives 63.5, so 63, and 4 gives 1310.68, so 1310.
    int level8;
    int level16;
};

// A leading $ makes the number hexadecimal, so $14 is 20 while $65 is 101 and out of range. A sign
// may precede the $. Of the negative spellings, only zero and the exact text -1 pass; -01 is
// refused although its value is the same. Leading zeros do not count towards overflow.
const SecondArgument SECOND_ARGUMENTS[] = {
    {"0", 0, false, 0, 0},       {"1", 1, false, 1, 327},       {"4", 4, false, 5, 1310},
    {"5", 5, false, 6, 1638},    {"20", 20, false, 25, 6553},   {"50", 50, false, 63, 16383},
    {"99", 99, false, 125, 32439}, {"100", 100, false, 127, 32767}, {"+20", 20, false, 25, 6553},
    {"020", 20, false, 25, 6553}, {"$14", 20, false, 25, 6553},  {"+$14", 20, false, 25, 6553},
    {"$0a", 10, false, 12, 3276}, {"-0", 0, false, 0, 0},        {"-$0", 0, false, 0, 0},
    {"$1A", 26, false, 33, 8519}, {"$1a", 26, false, 33, 8519},  {"+$1F", 31, false, 39, 10157},
    {"$f", 15, false, 19, 4915},
    {"0000000000000000000100", 100, false, 127, 32767},
    {"-1", 5, true, 6, 1638},
    {"101", std::nullopt, false, 0, 0},       {"256", std::nullopt, false, 0, 0},         {"300", std::nullopt, false, 0, 0},
    {"-5", std::nullopt, false, 0, 0},        {"-01", std::nullopt, false, 0, 0},         {"+-1", std::nullopt, false, 0, 0},
    {"5.5", std::nullopt, false, 0, 0},       {"5%", std::nullopt, false, 0, 0},          {"+", std::nullopt, false, 0, 0},
    {"-", std::nullopt, false, 0, 0},         {"$", std::nullopt, false, 0, 0},           {"+$", std::nullopt, false, 0, 0},
    {"$65", std::nullopt, false, 0, 0},       {" 5", std::nullopt, false, 0, 0},          {"5 ", std::nullopt, false, 0, 0},
    {"$G", std::nullopt, false, 0, 0},        {"0x14", std::nullopt, false, 0, 0},        {"", std::nullopt, false, 0, 0},
    {"99999999999999999999999", std::nullopt, false, 0, 0},
};

// The two line ends after clearing put the next text on row 3, which every row number below relies
// on.
void startGrid() {
    console::initConsole(screen::recorded(), 80, 50);
    console::clearScreen();
    console::writeLineEnd();
    console::writeLineEnd();
}

}  // namespace

TEST(CommandLine, SecondArgumentGivesSettingsOrTheParameterError) {
    for (const SecondArgument& row : SECOND_ARGUMENTS) {
        SCOPED_TRACE(row.text);
        // A new grid for each argument keeps an earlier error message from satisfying or spoiling
        // the checks on row 3.
        startGrid();
        Settings settings;
        const bool accepted = readParameters({"*.wav", row.text}, settings);
        const bool expectAccepted = row.percent.has_value() || row.idiotMode;
        // A mismatch here ends the whole test, since the checks that follow depend on which way
        // the argument went.
        ASSERT_EQ(accepted, expectAccepted);
        if (!accepted) {
            EXPECT_EQ(screen::rowText(3), "Only integer % values 0...100 accepted or -1 for 'idiot' mode!");
            EXPECT_EQ(screen::cellAt(1, 3).colour, console::LIGHT_RED);
            EXPECT_EQ(screen::rowText(4), "Call KRIVELAN /? for commandline description!");
            EXPECT_EQ(screen::cellAt(1, 4).colour, console::LIGHT_GREY);
            // Both error lines are ended, so the cursor stands on the row after them.
            EXPECT_EQ(console::currentRow(), 5);
            continue;
        }
        EXPECT_EQ(screen::rowText(3), "");
        EXPECT_EQ(settings.idiotMode, row.idiotMode);
        EXPECT_EQ(settings.percent, row.percent.value_or(5));
        EXPECT_EQ(settings.triggerLevel8, row.level8);
        EXPECT_EQ(settings.triggerLevel16, row.level16);
    }
}

TEST(CommandLine, SingleArgumentKeepsDefaultsAndWholePattern) {
    Settings settings;
    ASSERT_TRUE(readParameters({"samples/my_long_sample*.wav"}, settings));
    // The pattern is upper-cased with its directory part, while the search path keeps the spelling
    // as typed.
    EXPECT_EQ(settings.pattern, "SAMPLES/MY_LONG_SAMPLE*.WAV");
    EXPECT_EQ(settings.searchPath, "samples/my_long_sample*.wav");
    EXPECT_EQ(settings.percent, 5);
    EXPECT_FALSE(settings.idiotMode);
    EXPECT_EQ(settings.triggerLevel8, 6);
    EXPECT_EQ(settings.triggerLevel16, 1638);

    ASSERT_TRUE(readParameters({"caf\xc3\xa9*.wav"}, settings));
    EXPECT_EQ(settings.pattern, "CAF\xc3\xa9*.WAV") << "bytes above 0x7F stay as they are";
}

// Help appears for an empty list, for /? as the first argument whatever follows, and for three or
// more arguments. A /? in second place does not count, nor does a wrong percentage such as 200,
// which is left to readParameters.
TEST(CommandLine, HelpScreenIsShownForTheseArgumentLists) {
    const std::vector<std::vector<std::string>> shown = {
        {}, {"/?"}, {"/?", "20"}, {"/?", "x", "y"}, {"a", "b", "c"}, {"*.wav", "20", "-1", "x"}};
    const std::vector<std::vector<std::string>> notShown = {{"/?x"}, {"-?"}, {"/h"}, {"*.wav", "/?"}, {"x", "200"}};
    for (const auto& arguments : shown) {
        startGrid();
        EXPECT_TRUE(showHelpIfRequested(arguments));
        EXPECT_NE(screen::rowText(3), "");
    }
    for (const auto& arguments : notShown) {
        startGrid();
        EXPECT_FALSE(showHelpIfRequested(arguments));
        EXPECT_EQ(screen::rowText(3), "") << "nothing is written";
    }
}

namespace {

// Each step drops as many bytes as the decoded character took, giving one element per character,
// to be matched against one screen cell each.
std::u32string decode(std::string_view text) {
    std::u32string out;
    for (; !text.empty(); text.remove_prefix(utf8::decode(text).length)) out.push_back(utf8::decode(text).codePoint);
    return out;
}

}  // namespace

TEST(CommandLine, HelpScreenMatchesItsTableCellForCell) {
    // Each line's pieces, with the length every text must have.
    struct Piece {
        int colour;
        const char* text;
        // Counted in characters, not bytes, so a slip while editing the table is caught before the
        // screen is compared: ♫ takes three bytes but counts as one.
        std::size_t length;
    };
    const std::vector<std::vector<Piece>> lines = {
        {{15, "    KRIVELAN v1.1♫                       8/16 bit mono WAV to XI converter", 74}},
        {{15, "    ──────────────────────────────────────────────────────────────────────", 74}},
        {},
        {{7, "    You will find the original recording speed at \"Q\"-key, no matter what", 73}},
        {{7, "    sampling frequency - ", 25}, {3, "\"Frequency to FT2 RelNote/FineTune\"", 35}, {7, " conversion!", 12}},
        {{7, "    NEW: loop \"detection\" (COOL EDIT script \"crossfade full\") COOL RUULEZ!", 74}},
        {},
        {{7, "    usage       :  KRIVELAN wav-filename [percent]", 50}},
        {{7, "    ~~~~~~~~~~~~~", 17}},
        {},
        {{7, "    description :  wav-filename     ─→  must be there, wildcards allowed", 72}},
        {{7, "    ~~~~~~~~~~~~~", 17}},
        {{7, "                   percent          ─→  integer value between 0 and 100,", 72}},
        {{8, "                     ( 5 = default)     ", 40}, {7, "conversion starts with the first", 32}},
        {{8, "                     (-1 = IDIOT mode   ", 40}, {7, "sample which fits that minimum -", 32}},
        {{8, "                       means 1:1 copy)  ", 40}, {7, "exactly: from previous zero cross", 33}},
        {},
        {{7, "    example     :  KRIVELAN *.* 20  ─→  converts all WAV's of current", 69}},
        {{7, "    ~~~~~~~~~~~~~                       directory triggered with 20 %", 69}},
    };
    startGrid();
    ASSERT_TRUE(showHelpIfRequested({}));
    for (std::size_t line = 0; line < lines.size(); ++line) {
        // The 19 lines start on row 3, so the last one stands on row 21.
        const int row = static_cast<int>(line) + 3;
        SCOPED_TRACE("help line " + std::to_string(line + 1));
        int column = 1;
        std::string expectedRow;
        for (const Piece& piece : lines[line]) {
            const std::u32string text = decode(piece.text);
            ASSERT_EQ(text.size(), piece.length);
            for (char32_t c : text) {
                EXPECT_EQ(screen::cellAt(column, row).character, c) << "column " << column;
                // A blank's colour is not compared, only that the cell holds a blank.
                if (c != U' ') {
                    EXPECT_EQ(screen::cellAt(column, row).colour, piece.colour) << "column " << column;
                }
                ++column;
            }
            expectedRow += piece.text;
        }
        while (!expectedRow.empty() && expectedRow.back() == ' ') expectedRow.pop_back();
        // The row is compared without trailing blanks, so the expected text loses its own first;
        // an empty table line expects an empty row.
        EXPECT_EQ(screen::rowText(row), expectedRow);
    }
    // The last line is not ended: the cursor stands right behind it, in light grey.
    EXPECT_EQ(console::currentRow(), 21);
    // The last line's 69 characters fill columns 1 to 69.
    EXPECT_EQ(screen::currentColumn(), 70);
    EXPECT_EQ(screen::rowText(22), "");
}

// Only the part from the last dot is replaced, so KICK.01.WAV keeps its .01. A dot in first place
// starts no extension: .WAV becomes .WAV.XI. A name already ending in .XI comes out unchanged,
// equal to the found name.
TEST(Driver, OutputNameCutsAtTheLastDot) {
    const std::pair<const char*, const char*> names[] = {
        {"PIANO.WAV", "PIANO.XI"},       {"PIANO", "PIANO.XI"},          {"ABCDEFGH", "ABCDEFGH.XI"},
        {"KICK.01.WAV", "KICK.01.XI"},   {".HIDDEN.WAV", ".HIDDEN.XI"},  {".WAV", ".WAV.XI"},
        {"PIANO.", "PIANO.XI"},          {"X.XI", "X.XI"},               {"MY LONG SAMPLE.WAV", "MY LONG SAMPLE.XI"},
    };
    for (const auto& [found, output] : names) {
        ConversionJob job;
        job.foundName.assign(found);
        outputNameFor(job);
        EXPECT_EQ(job.outputName.view(), output) << found;
    }
    ConversionJob longest;
    // With no dot to cut at, 255 bytes grow to 258, and the output name must have room for all of
    // them.
    longest.foundName.assign(std::string(255, 'A'));
    outputNameFor(longest);
    EXPECT_EQ(longest.outputName.view(), std::string(255, 'A') + ".XI") << "never cut, so never a wrong name";
}
