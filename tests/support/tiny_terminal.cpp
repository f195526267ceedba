/*
 * Plays a byte stream onto a grid of cells as a small terminal would. run splits the bytes into
 * escape sequences, control bytes and characters; these move the cursor, change the colour or fill
 * cells, and rows pushed off the top collect in scrolledOff. What it cannot play is noted in
 * faults and playing goes on. Cursor, colour and pendingWrap carry over from one call of run to
 * the next.
 */
#include "support/tiny_terminal.h"

#include <algorithm>

#include "utf8.h"

using console::Cell;

// The cursor starts in the bottom row of a screen full of earlier text, so the first line feed
// already scrolls, and cells the output never touches still show that text.
TinyTerminal::TinyTerminal(int width, int height)
    : columns(width), rows(height), cells(static_cast<std::size_t>(width * height)), row(height) {
    const std::u32string earlier = U"$ ls -l samples/  earlier output of the shell ";
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = {earlier[i % earlier.size()], EARLIER_TEXT_COLOUR};
}

// Columns and rows count from 1: on 80 columns, at(5, 2) is cell 84.
Cell& TinyTerminal::at(int c, int r) { return cells[static_cast<std::size_t>((r - 1) * columns + (c - 1))]; }

std::string TinyTerminal::rowText(int r) {
    int last = columns;
    while (last > 0 && at(last, r).character == U' ') --last;
    std::string text;
    for (int c = 1; c <= last; ++c) {
        char bytes[4];
        text.append(bytes, utf8::encode(at(c, r).character, bytes));
    }
    return text;
}

void TinyTerminal::lineFeed() {
    if (row < rows) {
        ++row;
        return;
    }
    // The top row is saved before it is erased, so scrolledOff grows by whole rows and the grid
    // keeps its size.
    scrolledOff.insert(scrolledOff.end(), cells.begin(), cells.begin() + columns);
    cells.erase(cells.begin(), cells.begin() + columns);
    cells.insert(cells.end(), static_cast<std::size_t>(columns), Cell{U' ', colour});
}

// A character in the last column leaves the cursor there with pendingWrap set, and the next
// character wraps first. A full row followed by CR LF therefore advances one row, not two.
void TinyTerminal::print(char32_t character) {
    if (pendingWrap) {
        column = 1;
        lineFeed();
        pendingWrap = false;
    }
    at(column, row) = {character, colour};
    if (column == columns) {
        pendingWrap = true;
    } else {
        ++column;
    }
}

void TinyTerminal::selectGraphics(const std::vector<int>& parameters) {
    // ANSI colour order (red before blue) to PC colour indices.
    constexpr int ANSI_TO_PC[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // Code 91 gives ANSI_TO_PC[1] + 8, which is 12, bright red. An unknown code is a fault, but
    // the codes after it still apply.
    for (int p : parameters) {
        if (p == 0 || p == 39) {
            colour = console::DEFAULT_COLOUR;
        } else if (p >= 30 && p <= 37) {
            colour = ANSI_TO_PC[p - 30];
        } else if (p >= 90 && p <= 97) {
            colour = ANSI_TO_PC[p - 90] + 8;
        } else {
            faults.push_back("SGR " + std::to_string(p));
        }
    }
}

void TinyTerminal::control(const std::vector<int>& parameters, char final) {
    // A missing or zero parameter counts as 1, so ESC[H goes to the top left corner.
    const auto parameter = [&](std::size_t i) { return i < parameters.size() && parameters[i] > 0 ? parameters[i] : 1; };
    if (final == 'm') {
        selectGraphics(parameters.empty() ? std::vector<int>{0} : parameters);
    } else if (final == 'H') {
        // The row comes first in the sequence, and positions beyond the grid stop at its edge,
        // which keeps at within the cells.
        row = std::min(parameter(0), rows);
        column = std::min(parameter(1), columns);
        pendingWrap = false;
    } else if (final == 'J' && parameters == std::vector<int>{2}) {
        // Clearing fills with the current colour and leaves the cursor where it is.
        for (Cell& cell : cells) cell = {U' ', colour};
    } else {
        faults.push_back(std::string("sequence ") + final);
    }
}

// Returns the index behind the sequence that starts at bytes[start] (ESC).
std::size_t TinyTerminal::sequence(std::string_view bytes, std::size_t start) {
    if (start + 1 >= bytes.size() || bytes[start + 1] != '[') {
        faults.push_back("ESC without [");
        return start + 1;
    }
    std::vector<int> parameters;
    std::size_t i = start + 2;
    // -1 means no digit seen yet, which tells an empty parameter from a written one: ESC[;5H gives
    // 0 and 5, so row 1, column 5.
    int value = -1;
    for (; i < bytes.size(); ++i) {
        const char byte = bytes[i];
        if (byte >= '0' && byte <= '9') {
            value = (value < 0 ? 0 : value * 10) + (byte - '0');
        } else if (byte == ';') {
            parameters.push_back(value < 0 ? 0 : value);
            value = -1;
        } else {
            break;
        }
    }
    if (value >= 0) parameters.push_back(value);
    // The bytes ended before a final byte. A sequence split over two calls of run also ends here,
    // so output must be passed with its sequences whole.
    if (i == bytes.size()) {
        faults.push_back("unfinished sequence");
        return i;
    }
    control(parameters, bytes[i]);
    return i + 1;
}

// One character by the program's own UTF-8 rule. A byte that starts no
// well-formed sequence (a stray continuation byte, an overlong form, a
// surrogate, a lead byte cut short) never comes from the program's cells, so
// it is a fault; it shows as U+FFFD, as the program would show it.
std::size_t TinyTerminal::character(std::string_view bytes, std::size_t start) {
    const utf8::Character decoded = utf8::decode(bytes.substr(start));
    if (!decoded.valid) faults.push_back("bad UTF-8 byte " + std::to_string(static_cast<unsigned char>(bytes[start])));
    print(decoded.codePoint);
    // run advances by this length, so decode must report at least 1 even for a bad byte, or the
    // loop would not end.
    return start + decoded.length;
}

void TinyTerminal::run(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == 0x1B) {
            i = sequence(bytes, i);
        } else if (byte == '\r') {
            column = 1;
            pendingWrap = false;
            ++i;
        } else if (byte == '\n') {
            // A line feed keeps the column; going back to column 1 takes the carriage return.
            lineFeed();
            pendingWrap = false;
            ++i;
        } else if (byte < 0x20 || byte == 0x7F) {
            faults.push_back("control byte " + std::to_string(byte));
            ++i;
        } else {
            i = character(bytes, i);
        }
    }
}
