// The terminal rendering: escape sequences for colours, cursor moves and
// clearing, and the characters as UTF-8. The grid tracks the cursor itself
// and ends a full row at once, so the terminal's own pending wrap never
// decides where a character lands.
#include <cstddef>

#include "console/rendered_bytes.h"
#include "console/renderers.h"
#include "utf8.h"

namespace console {
namespace {

// SGR foreground codes by PC colour index: the PC order (blue, green, cyan,
// red) differs from the ANSI order (red, green, yellow, blue).
constexpr int SGR_FOREGROUND[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

std::size_t appendNumber(char* bytes, std::size_t length, int value) {
    char digits[12];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count > 0) bytes[length++] = digits[--count];
    return length;
}

// ESC [ first final, or ESC [ first ; second final.
void emitSequence(char final, int first, int second = -1) {
    char bytes[32] = {'\x1b', '['};
    std::size_t length = appendNumber(bytes, 2, first);
    if (second >= 0) {
        bytes[length++] = ';';
        length = appendNumber(bytes, length, second);
    }
    bytes[length++] = final;
    emitBytes({bytes, length});
}

void begin(int, int) {}

void clear() { emitBytes("\x1b[2J\x1b[H"); }

// Sent at once, so that the terminal erases and scrolls in the grid's colour.
void setColour(int colour) { emitSequence('m', SGR_FOREGROUND[colour]); }

void moveTo(int column, int row) { emitSequence('H', row, column); }

void putCharacters(std::u32string_view characters) {
    for (char32_t character : characters) {
        char bytes[4];
        emitBytes({bytes, utf8::encode(character, bytes)});
    }
}

// CR LF on the bottom row scrolls the terminal just as the grid scrolls.
void endRow() { emitBytes("\r\n"); }

void finish() { emitBytes("\x1b[0m"); }

constexpr Renderer TERMINAL = {begin, clear, setColour, moveTo, putCharacters, endRow, flushBytes, finish};

}  // namespace

const Renderer& terminalRenderer() { return TERMINAL; }

}  // namespace console
