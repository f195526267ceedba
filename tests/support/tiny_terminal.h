// A small terminal as the program meets it: cursor addressing, colours,
// erase, CR and LF, well-formed UTF-8 text, and the pending wrap of a real
// terminal (a character in the last column leaves the cursor there until the
// next character arrives). Anything else it is sent is a fault.
//
// It starts as a terminal in use: every cell holds earlier text in a colour
// of its own, and the cursor stands at the start of the last row, so output
// that does not clear the screen first leaves that text in view.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "renderer.h"

struct TinyTerminal {
    // The colour of the text the terminal shows before the program runs.
    static constexpr int EARLIER_TEXT_COLOUR = 2;

    int columns;
    int rows;
    std::vector<console::Cell> cells;
    // Rows that scrolled off the top, oldest first, as a terminal keeps them.
    std::vector<console::Cell> scrolledOff;
    int column = 1;
    int row;
    int colour = console::DEFAULT_COLOUR;
    bool pendingWrap = false;
    std::vector<std::string> faults;

    TinyTerminal(int width, int height);

    console::Cell& at(int c, int r);
    // The row's characters as UTF-8, trailing blanks dropped.
    std::string rowText(int r);
    // Plays bytes the program sent.
    void run(std::string_view bytes);

private:
    void lineFeed();
    void print(char32_t character);
    void selectGraphics(const std::vector<int>& parameters);
    void control(const std::vector<int>& parameters, char final);
    std::size_t sequence(std::string_view bytes, std::size_t start);
    std::size_t character(std::string_view bytes, std::size_t start);
};
