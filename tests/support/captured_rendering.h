// The bytes of the terminal and plain renderings, taken away from stdout:
// the console's tests link captured_rendering.cpp, whose hand-out of the
// rendered bytes (console/rendered_bytes.h) takes the place of the
// console's own, which writes them to stdout.
#pragma once

#include <string>

namespace support {

// The rendered bytes go to sink instead of stdout (nullptr: stdout again).
void captureRenderedBytes(std::string* sink);

}  // namespace support
