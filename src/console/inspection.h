// For tests only: a look at the grid, and the rendered bytes taken away from
// stdout. The program itself never reads the grid back.
#pragma once

#include <string>

#include "renderer.h"

namespace console {

Cell cellAt(int column, int row);
int columns();
int rows();
int currentColumn();
// The row's characters as UTF-8, trailing blanks dropped.
std::string rowText(int row);

// The bytes that the terminal and plain renderings produce go to sink
// instead of stdout (nullptr: stdout again).
void captureRenderedBytes(std::string* sink);

}  // namespace console
