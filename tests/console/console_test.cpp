#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/renderers.h"
#include "console/reports.h"
#include "support/captured_rendering.h"
#include "support/console_screen.h"
#include "support/tiny_terminal.h"

using console::Cell;
using console::DEFAULT_COLOUR;
using console::LIGHT_GREY;
using console::LIGHT_RED;
using console::WHITE;

namespace {

// Ends the capture even when an assertion leaves the test early.
struct CapturedOutput {
    std::string bytes;
    CapturedOutput() { support::captureRenderedBytes(&bytes); }
    ~CapturedOutput() { support::captureRenderedBytes(nullptr); }
};

void startGrid(int columns, int rows) {
    console::initConsole(screen::recorded(), columns, rows);
    console::clearScreen();
}

std::u32string rowCharacters(int row) {
    std::u32string text;
    for (int column = 1; column <= screen::columns(); ++column) text += screen::cellAt(column, row).character;
    return text;
}

// A run that meets every path of the rendering: report lines in several
// colours, a name full of control codes, a row filled to its last column,
// wrapping, moves outside the screen and scrolling.
void writeBusyScreen() {
    console::clearScreen();
    console::writeLineEnd();
    console::writeLineEnd();
    const char* names[] = {"PIANO.WAV", "A\x1b[2J\n\r\x07.WAV", "VERY_LONG_SAMPLE_NAME.WAV"};
    for (const char* name : names) {
        console::reportName(name);
        console::reportInfo(16, 44100, 88244);
        console::reportOutcome(true, false, false, 1234);
    }
    console::setTextColour(WHITE);
    console::writeText(std::string(80, '=') + "after the full row");
    console::writeLineEnd();
    console::writeText(std::string(80, '-'));
    console::writeLineEnd();
    console::moveTo(0, console::currentRow());
    console::moveTo(81, console::currentRow());
    console::moveTo(1, 7);
    console::setTextColour(console::CYAN);
    console::writeText(std::string(150, '#'));
    console::moveTo(10, console::currentRow());
    console::setTextColour(LIGHT_GREY);
    console::writeText("over");
    console::setTextColour(LIGHT_RED);
    console::reportError("only mono-WAV's supported");
}

}  // namespace

TEST(ConsoleGrid, LaterWritesReplaceCellsInPlace) {
    startGrid(80, 25);
    console::setTextColour(LIGHT_GREY);
    console::writeText("ABCDEFG");
    console::moveTo(3, 1);
    console::setTextColour(WHITE);
    console::writeText("xy");
    EXPECT_EQ(screen::rowText(1), "ABxyEFG");
    const int expectedColours[] = {LIGHT_GREY, LIGHT_GREY, WHITE, WHITE, LIGHT_GREY, LIGHT_GREY, LIGHT_GREY};
    for (int column = 1; column <= 7; ++column) EXPECT_EQ(screen::cellAt(column, 1).colour, expectedColours[column - 1]);
    EXPECT_EQ(screen::cellAt(8, 1).colour, DEFAULT_COLOUR);
    EXPECT_EQ(screen::currentColumn(), 5);
}

// The 16 PC colours, black and white at the ends; anything else would index
// past every rendering's table, so it is ignored.
TEST(ConsoleGrid, ColoursOutsideThe16AreIgnored) {
    startGrid(80, 25);
    for (const int colour : {0, 15, 16, -1, 100}) {
        console::setTextColour(colour);
        console::writeText("x");
    }
    const int shown[] = {0, 15, 15, 15, 15};
    for (int column = 1; column <= 5; ++column) EXPECT_EQ(screen::cellAt(column, 1).colour, shown[column - 1]);
}

TEST(ConsoleGrid, MovesOutsideTheScreenAreIgnored) {
    startGrid(80, 25);
    console::moveTo(7, 3);
    const int outside[][2] = {{0, 3}, {81, 3}, {7, 0}, {7, 26}, {-1, -1}, {100, 100}};
    for (const auto& position : outside) {
        console::moveTo(position[0], position[1]);
        EXPECT_EQ(screen::currentColumn(), 7);
        EXPECT_EQ(console::currentRow(), 3);
    }
    console::moveTo(80, 25);
    EXPECT_EQ(screen::currentColumn(), 80);
    EXPECT_EQ(console::currentRow(), 25);
}

// A size of no cells (a system that reports none) still makes a grid: one
// cell, into which text goes on scrolling.
TEST(ConsoleGrid, AGridOfNoSizeHasOneCell) {
    for (const int size : {0, -3}) {
        startGrid(size, size);
        EXPECT_EQ(screen::columns(), 1);
        EXPECT_EQ(screen::rows(), 1);
        console::writeText("ab");
        EXPECT_EQ(screen::rowText(1), "");
        EXPECT_EQ(screen::currentColumn(), 1);
        EXPECT_EQ(console::currentRow(), 1);
    }
}

// No pending wrap: a text that fills its row leaves the cursor on the next
// row at once, so a line end behind it leaves that row empty.
TEST(ConsoleGrid, TextPastTheLastColumnContinuesOnTheNextRowAtOnce) {
    startGrid(80, 25);
    console::writeText(std::string(80, 'a'));
    EXPECT_EQ(screen::currentColumn(), 1);
    EXPECT_EQ(console::currentRow(), 2);
    console::writeLineEnd();
    console::writeText(std::string(85, 'b'));
    EXPECT_EQ(screen::rowText(1), std::string(80, 'a'));
    EXPECT_EQ(screen::rowText(2), "");
    EXPECT_EQ(screen::rowText(3), std::string(80, 'b'));
    EXPECT_EQ(screen::rowText(4), "bbbbb");
    EXPECT_EQ(screen::currentColumn(), 6);
}

TEST(ConsoleGrid, BelowTheLastRowTheScreenScrollsInABlankRow) {
    startGrid(10, 3);
    for (const char* line : {"one", "two", "three"}) {
        console::writeText(line);
        console::writeLineEnd();
    }
    EXPECT_EQ(screen::rowText(1), "two");
    EXPECT_EQ(screen::rowText(2), "three");
    EXPECT_EQ(screen::rowText(3), "");
    EXPECT_EQ(console::currentRow(), 3);
    console::setTextColour(WHITE);
    console::writeText("0123456789ab");
    EXPECT_EQ(screen::rowText(1), "three");
    EXPECT_EQ(screen::rowText(2), "0123456789");
    EXPECT_EQ(screen::rowText(3), "ab");
    EXPECT_EQ(screen::cellAt(5, 3).character, U' ');
    EXPECT_EQ(screen::cellAt(5, 3).colour, WHITE);
    console::clearScreen();
    EXPECT_EQ(console::currentRow(), 1);
    EXPECT_EQ(screen::currentColumn(), 1);
    for (int row = 1; row <= 3; ++row) EXPECT_EQ(screen::rowText(row), "");
}

// Each code point fills one cell; control codes show as their PC glyphs and
// never reach the terminal; bytes that are not UTF-8 show as U+FFFD each.
TEST(ConsoleGrid, EveryCharacterFillsOneCellAndControlsShowAsGlyphs) {
    struct Row {
        const char* text;
        std::u32string cells;
    };
    const Row rows[] = {
        {"A\nB\rC", U"A◙B♪C"},
        {"\x1b[2J", U"←[2J"},
        {"\x0e\x1a\x7f\x01\x1f\x09\x08", U"♫→⌂☺▼○◘"},
        {"──→ │", U"──→ │"},
        {"é😀x", U"é😀x"},
        {"\xff\xfe", U"\uFFFD\uFFFD"},
        {"\xc3(", U"\uFFFD("},
        {"\xc0\xaf", U"\uFFFD\uFFFD"},          // overlong '/'
        {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
        {"\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"\xe2\x94", U"\uFFFD\uFFFD"},          // cut short
        {"\xc2\x9b" "1m", U"\uFFFD1m"},          // the C1 code some terminals take as ESC [
    };
    for (const Row& row : rows) {
        startGrid(20, 2);
        console::writeText(row.text);
        EXPECT_EQ(rowCharacters(1).substr(0, row.cells.size()), row.cells) << row.text;
        EXPECT_EQ(screen::currentColumn(), static_cast<int>(row.cells.size()) + 1) << row.text;
        EXPECT_EQ(console::currentRow(), 1) << row.text;
    }
}

TEST(ConsolePlain, RowsArePrintedAsTheyEndWithoutEscapes) {
    CapturedOutput output;
    console::initConsole(console::plainRenderer(), 80, 25);
    console::clearScreen();
    EXPECT_EQ(output.bytes, "");
    console::writeLineEnd();
    console::writeLineEnd();
    console::setTextColour(LIGHT_GREY);
    console::reportName("PIANO.WAV");
    EXPECT_EQ(output.bytes, "\n\n");  // the row is still open
    console::reportInfo(16, 44100, 88244);
    console::reportOutcome(true, false, false, 1234);
    EXPECT_EQ(output.bytes, "\n\n    PIANO.WAV    ──→   16 bit │ 44.1 kHz │   86 KB │ cutted samples:  1234\n");
    output.bytes.clear();

    console::writeText("trailing   ");
    console::writeLineEnd();
    console::moveTo(10, console::currentRow());
    console::writeText("Z");
    console::writeLineEnd();
    console::writeText(std::string(80, 'x'));
    console::writeLineEnd();
    console::writeText(std::string(83, 'y'));
    console::writeText("\x1b[31m");
    EXPECT_EQ(output.bytes, "trailing\n         Z\n" + std::string(80, 'x') + "\n\n" + std::string(80, 'y') + "\n");
    output.bytes.clear();
    console::finishConsole();
    EXPECT_EQ(output.bytes, "yyy←[31m\n");
}

TEST(ConsolePlain, ABlankRowAtTheEndPrintsNothing) {
    CapturedOutput output;
    console::initConsole(console::plainRenderer(), 80, 1);
    console::writeText("last line");
    console::writeLineEnd();
    console::writeText("   ");
    console::finishConsole();
    EXPECT_EQ(output.bytes, "last line\n");
}

// Played through a terminal that wraps as real ones do, the output must leave
// the screen equal to the screen the console's operations make, cell for cell
// and colour for colour, with the cursor where the console has it.
TEST(ConsoleTerminal, ScreenEqualsTheGrid) {
    CapturedOutput output;
    console::initConsole(screen::recorded(console::terminalRenderer()), 80, 6);
    writeBusyScreen();
    console::finishConsole();

    TinyTerminal terminal(80, 6);
    terminal.run(output.bytes);
    EXPECT_TRUE(terminal.faults.empty()) << terminal.faults.front();
    for (int row = 1; row <= 6; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const Cell expected = screen::cellAt(column, row);
            const Cell shown = terminal.at(column, row);
            ASSERT_EQ(shown.character, expected.character) << "column " << column << " row " << row;
            ASSERT_EQ(shown.colour, expected.colour) << "column " << column << " row " << row;
        }
    }
    EXPECT_EQ(terminal.column, screen::currentColumn());
    EXPECT_EQ(terminal.row, console::currentRow());
    EXPECT_FALSE(terminal.pendingWrap);
    EXPECT_EQ(output.bytes.substr(output.bytes.size() - 4), "\x1b[0m");
    // The scenario scrolled: its last report is on the screen's second-to-last
    // row, behind the empty row that the full row's line end left.
    EXPECT_EQ(screen::rowText(2), std::string(80, '-'));
    EXPECT_EQ(screen::rowText(3), "");
    EXPECT_EQ(screen::rowText(5).substr(0, 3), "###");
    EXPECT_NE(screen::rowText(5).find("only mono-WAV's supported!"), std::string::npos);
}

// The output's cells are characters, so its bytes are well-formed UTF-8: a
// byte that starts no character is a fault of the terminal, and every screen
// test that plays the output fails on it. A glyph's tail sent twice, an
// overlong form, a surrogate, a value past U+10FFFF, a glyph cut short, and
// bytes that UTF-8 never uses.
TEST(ConsoleTerminal, EveryStrayByteIsAFault) {
    for (const std::string_view stray :
         {"──\x94\x80→", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x94", "\xFF", "A\x80"}) {
        TinyTerminal terminal(80, 2);
        terminal.run(stray);
        EXPECT_FALSE(terminal.faults.empty()) << testing::PrintToString(std::string(stray));
    }
    TinyTerminal terminal(80, 2);
    terminal.run("\x1b[2J──→ │ ü 日本 \xF0\x9F\x8E\xB9");
    EXPECT_TRUE(terminal.faults.empty()) << terminal.faults.front();
    EXPECT_EQ(terminal.rowText(2), "──→ │ ü 日本 \xF0\x9F\x8E\xB9");
}

TEST(ConsoleTerminal, ClearsInTheDefaultColourAndShowsANameBeforeItsFileEnds) {
    CapturedOutput output;
    console::initConsole(console::terminalRenderer(), 80, 25);
    console::clearScreen();
    EXPECT_EQ(output.bytes, "\x1b[2J\x1b[H");
    console::reportName("PIANO.WAV");
    EXPECT_EQ(output.bytes, "\x1b[2J\x1b[H\x1b[37m    PIANO.WAV\x1b[1;18H──→");
    // The name line leaves light red; it goes out with the next text.
    console::writeText("x");
    EXPECT_EQ(output.bytes.substr(output.bytes.size() - 6), "\x1b[91mx");
}
