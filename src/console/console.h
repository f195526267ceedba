// The colour text console: a character grid with a cursor and a current
// colour, where later writes replace earlier characters in place. Columns and
// rows count from 1. Text is UTF-8; each code point fills one cell. Control
// characters (below 0x20 and 0x7F) are shown as their PC glyphs, so a file
// name can never move the cursor or send terminal commands.
//
// The grid is always kept in memory. It is also rendered on stdout, either as
// terminal escape sequences (the screen then equals the grid) or, when stdout
// is not a terminal, as plain text: each row is printed when it is ended.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

enum class Rendering { GridOnly, Terminal, Plain };

// PC text colour indices used by the reports.
inline constexpr int CYAN = 3;
inline constexpr int LIGHT_GREY = 7;
inline constexpr int DARK_GREY = 8;
inline constexpr int LIGHT_RED = 12;
inline constexpr int WHITE = 15;
// The colour the console starts in: whatever the terminal showed before.
inline constexpr int DEFAULT_COLOUR = -1;

// Sets up the grid (allocated here, once per run) and the rendering. For
// plain text the grid is one row high whatever rows says: that row is printed
// as soon as it is ended.
void initConsole(Rendering rendering, int columns, int rows);
// Chooses the rendering from stdout: a terminal of its own size, or plain text.
void initConsoleForStdout();
// Prints what is still pending and resets the terminal's attributes.
void finishConsole();

void clearScreen();
void setTextColour(int colour);
int currentRow();
int currentColumn();
void moveTo(int column, int row);
void writeText(std::string_view text);
void writeLineEnd();

// The first character of a non-empty UTF-8 text and its length in bytes; an
// invalid byte reads as U+FFFD of length 1. Each such character fills one cell.
struct DecodedCharacter {
    char32_t codePoint;
    std::size_t length;
};
DecodedCharacter decodeCharacter(std::string_view text);

// For tests: the rendered bytes go to sink instead of stdout (nullptr: stdout).
void captureOutput(std::string* sink);

// Inspection of the grid, for tests.
struct Cell {
    char32_t character = U' ';
    int colour = DEFAULT_COLOUR;
};
Cell cellAt(int column, int row);
int columns();
int rows();
// The row's characters as UTF-8, trailing blanks dropped.
std::string rowText(int row);

}  // namespace console
