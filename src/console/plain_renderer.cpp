// The plain rendering for pipes and files: no colours and no cursor moves,
// only finished rows. It keeps the row being written and prints it, trailing
// blanks dropped, when the row ends; a row still holding text when the run
// ends is printed then.
#include <cstddef>
#include <vector>

#include "console/rendered_bytes.h"
#include "console/renderers.h"
#include "utf8.h"

namespace console {
namespace {

struct PlainRow {
    std::vector<char32_t> cells;
    std::size_t column = 0;  // where the next character goes, from 0
};

PlainRow current;

void blankRow() {
    for (char32_t& cell : current.cells) cell = U' ';
    current.column = 0;
}

std::size_t lastNonBlank() {
    std::size_t end = current.cells.size();
    while (end > 0 && current.cells[end - 1] == U' ') --end;
    return end;
}

void printRow() {
    const std::size_t end = lastNonBlank();
    for (std::size_t i = 0; i < end; ++i) {
        char bytes[4];
        emitBytes({bytes, utf8::encode(current.cells[i], bytes)});
    }
    emitBytes("\n");
}

void begin(int columns, int) {
    current.cells.assign(static_cast<std::size_t>(columns), U' ');
    current.column = 0;
}

void setColour(int) {}

void moveTo(int column, int) { current.column = static_cast<std::size_t>(column - 1); }

void putCharacters(std::u32string_view characters) {
    for (char32_t character : characters) {
        if (current.column < current.cells.size()) current.cells[current.column] = character;
        ++current.column;
    }
}

void endRow() {
    printRow();
    blankRow();
}

void finish() {
    if (lastNonBlank() > 0) printRow();
    blankRow();
}

constexpr Renderer PLAIN = {begin, blankRow, setColour, moveTo, putCharacters, endRow, flushBytes, finish};

}  // namespace

const Renderer& plainRenderer() { return PLAIN; }

}  // namespace console
