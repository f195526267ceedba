/*
 * Implements a renderer that records each operation in one shared screen and then passes it on to
 * the renderer it wraps. The tests call recorded first, which sets that renderer, then hand the
 * result to the code that draws, and read the cells back through the functions at the end. Columns
 * and rows count from 1.
 */
#include "support/console_screen.h"

#include <cstddef>
#include <string_view>
#include <vector>

#include "console/renderers.h"
#include "utf8.h"

namespace screen {
namespace {

using console::Cell;

struct Screen {
    int columns = 0;
    int rows = 0;
    std::vector<Cell> cells;  // row by row
    int column = 1;
    int row = 1;
    int colour = console::DEFAULT_COLOUR;
    const console::Renderer* shown = nullptr;
};

Screen kept;

// Does not check its arguments; callers keep to the screen or ask onScreen first.
Cell& cell(int column, int row) {
    return kept.cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(kept.columns) +
                      static_cast<std::size_t>(column - 1)];
}

bool onScreen(int column, int row) {
    return column >= 1 && column <= kept.columns && row >= 1 && row <= kept.rows;
}

// Blanks take the current colour, not the default one, so clearing after setColour colours the
// whole row.
void blankRow(int row) {
    for (int column = 1; column <= kept.columns; ++column) cell(column, row) = {U' ', kept.colour};
}

void begin(int columns, int rows) {
    // Saved across the reset, which replaces the whole state; without it the operations that
    // follow would have no renderer to pass on to.
    const console::Renderer* shown = kept.shown;
    kept = Screen{columns, rows, {}, 1, 1, console::DEFAULT_COLOUR, shown};
    kept.cells.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), Cell{});
    shown->begin(columns, rows);
}

void clear() {
    for (int row = 1; row <= kept.rows; ++row) blankRow(row);
    kept.column = 1;
    kept.row = 1;
    kept.shown->clear();
}

void setColour(int colour) {
    kept.colour = colour;
    kept.shown->setColour(colour);
}

void moveTo(int column, int row) {
    kept.column = column;
    kept.row = row;
    kept.shown->moveTo(column, row);
}

void putCharacters(std::u32string_view characters) {
    for (const char32_t character : characters) {
        if (onScreen(kept.column, kept.row)) cell(kept.column, kept.row) = {character, kept.colour};
        // The cursor moves on past the right edge without wrapping: on 80 columns, ten characters
        // from column 78 store three cells and leave it at 88.
        ++kept.column;
    }
    kept.shown->putCharacters(characters);
}

void endRow() {
    kept.column = 1;
    if (kept.row < kept.rows) {
        ++kept.row;
    } else {
        // On the last row the screen scrolls: the top row's cells go, as many are added at the
        // end, and these are blanked in the current colour.
        kept.cells.erase(kept.cells.begin(), kept.cells.begin() + kept.columns);
        kept.cells.resize(kept.cells.size() + static_cast<std::size_t>(kept.columns));
        blankRow(kept.rows);
    }
    kept.shown->endRow();
}

void flush() { kept.shown->flush(); }
void finish() { kept.shown->finish(); }

constexpr console::Renderer RECORDING = {begin, clear, setColour, moveTo, putCharacters, endRow, flush, finish};

}  // namespace

const console::Renderer& recorded(const console::Renderer& shown) {
    // The wrapped renderer is kept by address and must outlive its use. Calling this again
    // redirects the same screen, whose cells stay until begin.
    kept.shown = &shown;
    return RECORDING;
}

const console::Renderer& recorded() { return recorded(console::silentRenderer()); }

Cell cellAt(int column, int row) { return onScreen(column, row) ? cell(column, row) : Cell{}; }
int columns() { return kept.columns; }
int rows() { return kept.rows; }
int currentColumn() { return kept.column; }

std::string rowText(int row) {
    std::string text;
    if (row < 1 || row > kept.rows) return text;
    int last = kept.columns;
    while (last > 0 && cell(last, row).character == U' ') --last;
    for (int column = 1; column <= last; ++column) {
        char bytes[4];
        text.append(bytes, utf8::encode(cell(column, row).character, bytes));
    }
    return text;
}

}  // namespace screen
