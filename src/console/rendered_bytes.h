// The bytes of the renderings that write to stdout, collected and handed
// out in pieces: at every flush, and whenever the collection is full.
#pragma once

#include <string_view>

namespace console {

// Pieces of any length, handed out in the order they came.
void emitBytes(std::string_view piece);
void flushBytes();

}  // namespace console
