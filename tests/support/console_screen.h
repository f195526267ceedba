// What the console's renderer is told, kept as the screen it shows: cells
// with colours and a cursor, for the tests to look at. The console itself
// keeps no cells, only where the cursor stands; this screen follows its
// operations alone (include/renderer.h), so what it shows is what every
// rendering of them shows.
#pragma once

#include <string>

#include "renderer.h"

namespace screen {

// A renderer that keeps the screen and passes every operation on to shown
// as well (the terminal rendering, say; the silent one when none is named).
const console::Renderer& recorded(const console::Renderer& shown);
const console::Renderer& recorded();

// Cells outside the screen are blank.
console::Cell cellAt(int column, int row);
int columns();
int rows();
int currentColumn();
// The row's characters as UTF-8, trailing blanks dropped.
std::string rowText(int row);

}  // namespace screen
