// The bytes of the renderings that write to stdout, collected and handed
// out in pieces: at every flush, and whenever the collection is full.
#pragma once

#include <string_view>

namespace console {

// Pieces of any length, handed out in the order they came.
void emitBytes(std::string_view piece);
void flushBytes();

// Where the bytes are handed out: stdout. It has a file of its own
// (rendered_to_stdout.cpp), so that a program linked with a definition of
// its own (the console's tests, which read the bytes) takes that one instead.
void handOutRendered(std::string_view bytes);

}  // namespace console
