// The colour text console: a character grid with a cursor and a current
// colour, where later writes replace earlier characters in place. Columns and
// rows count from 1. Text is UTF-8; each character fills one cell. Control
// characters (below 0x20 and 0x7F) are shown as their PC glyphs, so a file
// name can never move the cursor or send terminal commands.
//
// The console keeps only the cursor and the colour; every change of the
// screen is handed to a renderer (renderer.h), which shows it on stdout or
// elsewhere.
#pragma once

#include <string_view>

#include "renderer.h"

namespace console {

// PC text colour indices used by the reports.
inline constexpr int CYAN = 3;
inline constexpr int LIGHT_GREY = 7;
inline constexpr int DARK_GREY = 8;
inline constexpr int LIGHT_RED = 12;
inline constexpr int WHITE = 15;

// The screen of one run, its cursor and colour, and the renderer that shows
// it: the run's own (RunContext), so that nothing of it is left for the next
// run. The calls below work on the screen of the run under way.
struct Screen {
    const Renderer* renderer = nullptr;
    int columns = 0;
    int rows = 0;
    int column = 1;
    int row = 1;
    int colour = DEFAULT_COLOUR;
};

// Sets up a screen of that size shown by renderer.
void initConsole(const Renderer& renderer, int columns, int rows);
// Makes screen the run's, and chooses the rendering for stdout: the system's
// own console where it has one, else a terminal of its own size, else plain
// text, whose grid is one row high: each row is printed as it ends.
void initConsoleForStdout(Screen& screen);
// Hands out what is still pending and gives the screen its colours back;
// the run's screen is let go.
void finishConsole();

void clearScreen();
void setTextColour(int colour);
int currentRow();
void moveTo(int column, int row);
void writeText(std::string_view text);
void writeLineEnd();

}  // namespace console
