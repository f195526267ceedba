// The console grid and its two renderings on stdout.
//
// The grid is the truth: every operation changes it first, and the terminal
// rendering sends exactly what makes the screen follow. The program tracks the
// cursor itself and never relies on the terminal's own wrap, so the screen and
// the grid cannot drift apart.
#include "console/console.h"

#include <array>
#include <cstddef>
#include <vector>

#include "platform/platform.h"

namespace console {
namespace {

// The PC glyphs of the control codes 0x00 to 0x1F; 0x00 shows as a blank.
constexpr char32_t CONTROL_GLYPHS[32] = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
};
constexpr char32_t DELETE_GLYPH = U'⌂';
constexpr char32_t REPLACEMENT_CHARACTER = U'\uFFFD';

// SGR foreground codes by PC colour index: the PC order (blue, green, cyan,
// red) differs from the ANSI order (red, green, yellow, blue).
constexpr int SGR_FOREGROUND[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

struct Screen {
    Rendering rendering = Rendering::GridOnly;
    int columns = 0;
    int rows = 0;
    // rows x columns cells; screen row 1 is stored at topRow, so that scrolling
    // moves no cells, only topRow.
    std::vector<Cell> cells;
    int topRow = 0;
    int column = 1;
    int row = 1;
    int colour = DEFAULT_COLOUR;
};

// Rendered bytes collect here and go out at every line end and after every
// text, so a user sees a file's name while that file converts.
struct Output {
    std::array<char, 4096> bytes{};
    std::size_t length = 0;
    std::string* sink = nullptr;
};

Screen newScreen(Rendering rendering, int columns, int rows) {
    Screen fresh;
    fresh.rendering = rendering;
    fresh.columns = columns > 0 ? columns : 1;
    fresh.rows = rendering == Rendering::Plain || rows < 1 ? 1 : rows;
    fresh.cells.assign(static_cast<std::size_t>(fresh.columns) * static_cast<std::size_t>(fresh.rows), Cell{});
    return fresh;
}

// Usable before initConsole too: a grid of 80 x 25 that prints nothing.
Screen screen = newScreen(Rendering::GridOnly, 80, 25);
Output output;

void flushOutput() {
    if (output.length == 0) return;
    const std::string_view pending(output.bytes.data(), output.length);
    if (output.sink != nullptr) {
        output.sink->append(pending);
    } else {
        platform::writeStdout(pending);
    }
    output.length = 0;
}

// Pieces are at most a few bytes long (one character or one escape sequence).
void emit(std::string_view piece) {
    if (output.length + piece.size() > output.bytes.size()) flushOutput();
    for (char byte : piece) output.bytes[output.length++] = byte;
}

std::size_t encodeUtf8(char32_t codePoint, char (&bytes)[4]) {
    const auto byte = [](char32_t value) { return static_cast<char>(static_cast<unsigned char>(value)); };
    if (codePoint < 0x80) {
        bytes[0] = byte(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        bytes[0] = byte(0xC0 | (codePoint >> 6));
        bytes[1] = byte(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        bytes[0] = byte(0xE0 | (codePoint >> 12));
        bytes[1] = byte(0x80 | ((codePoint >> 6) & 0x3F));
        bytes[2] = byte(0x80 | (codePoint & 0x3F));
        return 3;
    }
    bytes[0] = byte(0xF0 | (codePoint >> 18));
    bytes[1] = byte(0x80 | ((codePoint >> 12) & 0x3F));
    bytes[2] = byte(0x80 | ((codePoint >> 6) & 0x3F));
    bytes[3] = byte(0x80 | (codePoint & 0x3F));
    return 4;
}

void emitCharacter(char32_t codePoint) {
    char bytes[4];
    emit({bytes, encodeUtf8(codePoint, bytes)});
}

// ESC [ first ; second final, or ESC [ first final when second is negative.
void emitSequence(int first, int second, char final) {
    char bytes[32] = {'\x1b', '['};
    std::size_t length = 2;
    const auto appendNumber = [&](int value) {
        char digits[12];
        std::size_t count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0);
        while (count > 0) bytes[length++] = digits[--count];
    };
    appendNumber(first);
    if (second >= 0) {
        bytes[length++] = ';';
        appendNumber(second);
    }
    bytes[length++] = final;
    emit({bytes, length});
}

bool rendersTerminal() { return screen.rendering == Rendering::Terminal; }

Cell& cell(int column, int row) {
    const int storedRow = (screen.topRow + row - 1) % screen.rows;
    return screen.cells[static_cast<std::size_t>(storedRow) * static_cast<std::size_t>(screen.columns) +
                        static_cast<std::size_t>(column - 1)];
}

bool onScreen(int column, int row) {
    return column >= 1 && column <= screen.columns && row >= 1 && row <= screen.rows;
}

void blankRow(int row) {
    for (int column = 1; column <= screen.columns; ++column) cell(column, row) = {U' ', screen.colour};
}

// The last column of the row that holds more than a blank; 0 for a blank row.
int lastNonBlankColumn(int row) {
    int last = screen.columns;
    while (last > 0 && cell(last, row).character == U' ') --last;
    return last;
}

void printPlainRow(int row) {
    const int last = lastNonBlankColumn(row);
    for (int column = 1; column <= last; ++column) emitCharacter(cell(column, row).character);
    emit("\n");
}

// In plain text the grid is one row high: the row that scrolls out is the row
// just ended, and it is printed then.
void scrollUp() {
    if (screen.rendering == Rendering::Plain) printPlainRow(1);
    screen.topRow = (screen.topRow + 1) % screen.rows;
    blankRow(screen.rows);
}

// On the terminal, CR LF at the bottom row scrolls just as the grid does.
void nextRow() {
    if (rendersTerminal()) emit("\r\n");
    screen.column = 1;
    if (screen.row < screen.rows) {
        ++screen.row;
    } else {
        scrollUp();
    }
}

// Control codes would move the terminal's cursor or start escape sequences,
// so they are shown as glyphs; so are the C1 codes some terminals obey.
char32_t displayedCharacter(char32_t codePoint) {
    if (codePoint < 0x20) return CONTROL_GLYPHS[codePoint];
    if (codePoint == 0x7F) return DELETE_GLYPH;
    if (codePoint >= 0x80 && codePoint < 0xA0) return REPLACEMENT_CHARACTER;
    return codePoint;
}

// Writing into the last column moves on to the next row at once; the
// terminal gets CR LF right there, so its pending wrap never matters.
void putCharacter(char32_t character) {
    cell(screen.column, screen.row) = {character, screen.colour};
    if (rendersTerminal()) emitCharacter(character);
    if (screen.column < screen.columns) {
        ++screen.column;
    } else {
        nextRow();
    }
}

}  // namespace

DecodedCharacter decodeCharacter(std::string_view text) {
    const auto byteAt = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byteAt(0);
    if (lead < 0x80) return {lead, 1};
    // Lead bytes 0xC0 to 0xF7 start sequences of 2, 3 or 4 bytes.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead < 0xC0 || lead >= 0xF8 || text.size() < length) return {REPLACEMENT_CHARACTER, 1};
    constexpr char32_t SMALLEST[5] = {0, 0, 0x80, 0x800, 0x10000};  // shorter forms are overlong
    char32_t codePoint = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byteAt(i) & 0xC0u) != 0x80u) return {REPLACEMENT_CHARACTER, 1};
        codePoint = (codePoint << 6) | (byteAt(i) & 0x3Fu);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint < 0xE000;
    if (codePoint < SMALLEST[length] || surrogate || codePoint > 0x10FFFF) return {REPLACEMENT_CHARACTER, 1};
    return {codePoint, length};
}

void captureOutput(std::string* sink) { output.sink = sink; }

void initConsole(Rendering rendering, int columns, int rows) {
    screen = newScreen(rendering, columns, rows);
    output.length = 0;
}

void initConsoleForStdout() {
    if (!platform::stdoutIsTerminal()) {
        initConsole(Rendering::Plain, 80, 1);
        return;
    }
    int columns = 80;
    int rows = 25;
    platform::terminalSize(columns, rows);
    initConsole(Rendering::Terminal, columns, rows);
}

void finishConsole() {
    if (screen.rendering == Rendering::Plain && lastNonBlankColumn(1) > 0) {
        printPlainRow(1);
        blankRow(1);
        screen.column = 1;
    }
    if (rendersTerminal()) emit("\x1b[0m");
    flushOutput();
}

void clearScreen() {
    screen.topRow = 0;
    for (int row = 1; row <= screen.rows; ++row) blankRow(row);
    screen.column = 1;
    screen.row = 1;
    if (rendersTerminal()) emit("\x1b[2J\x1b[H");
    flushOutput();
}

void setTextColour(int colour) {
    if (colour < 0 || colour > 15 || colour == screen.colour) return;
    screen.colour = colour;
    // Sent at once, so that the terminal erases and scrolls in the grid's colour.
    if (rendersTerminal()) emitSequence(SGR_FOREGROUND[colour], -1, 'm');
}

int currentRow() { return screen.row; }
int currentColumn() { return screen.column; }

void moveTo(int column, int row) {
    if (!onScreen(column, row)) return;
    screen.column = column;
    screen.row = row;
    if (rendersTerminal()) emitSequence(row, column, 'H');
}

void writeText(std::string_view text) {
    while (!text.empty()) {
        const DecodedCharacter decoded = decodeCharacter(text);
        putCharacter(displayedCharacter(decoded.codePoint));
        text.remove_prefix(decoded.length);
    }
    flushOutput();
}

void writeLineEnd() {
    nextRow();
    flushOutput();
}

Cell cellAt(int column, int row) { return onScreen(column, row) ? cell(column, row) : Cell{}; }
int columns() { return screen.columns; }
int rows() { return screen.rows; }

std::string rowText(int row) {
    std::string text;
    if (row < 1 || row > screen.rows) return text;
    const int last = lastNonBlankColumn(row);
    for (int column = 1; column <= last; ++column) {
        char bytes[4];
        text.append(bytes, encodeUtf8(cell(column, row).character, bytes));
    }
    return text;
}

}  // namespace console
