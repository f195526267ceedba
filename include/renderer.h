// What a rendering of the console is told. The console keeps the cursor and
// the colour and hands every change of the screen to its renderer as a few
// operations, in the order the changes happen; they say all that the screen
// shows, so a renderer never has to re-read what another one produced. Each rendering is a record
// of these functions: the terminal's escape sequences, plain text for pipes
// and files, a system's own console calls.
#pragma once

#include <string_view>

namespace console {

// The colour a cell has before the program sets one: whatever the screen
// showed when the run began.
inline constexpr int DEFAULT_COLOUR = -1;

// A cell of the screen, as the operations below leave it.
struct Cell {
    char32_t character = U' ';
    int colour = DEFAULT_COLOUR;
};

struct Renderer {
    // Once, before any other operation: the screen's size in cells.
    void (*begin)(int columns, int rows);
    // Every cell blank in the current colour, the cursor at column 1, row 1.
    void (*clear)();
    // The colour of the characters put from now on: a PC colour index 0 to 15.
    void (*setColour)(int colour);
    // The cursor to a cell of the screen, columns and rows counted from 1.
    void (*moveTo)(int column, int row);
    // Characters at the cursor, each in one cell, all within the cursor's
    // row; the cursor moves behind them. After the row's last cell is
    // filled, endRow always follows.
    void (*putCharacters)(std::u32string_view characters);
    // The cursor to column 1 of the next row; from the last row the screen
    // scrolls up by one and the new last row is blank.
    void (*endRow)();
    // Whatever the rendering still holds goes out now.
    void (*flush)();
    // The run is over: the screen gets back the colours it had before it.
    void (*finish)();
};

}  // namespace console
