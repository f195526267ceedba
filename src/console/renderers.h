// The renderings that need nothing but bytes on stdout, and one that shows
// nothing at all.
#pragma once

#include "renderer.h"

namespace console {

// Terminal escape sequences: the terminal's screen then shows what the
// operations say.
const Renderer& terminalRenderer();
// Plain UTF-8 text for pipes and files: each row, trailing blanks dropped,
// printed when it ends; no escape sequences.
const Renderer& plainRenderer();
// Nothing, for runs that are not shown (tests, fuzzing).
const Renderer& silentRenderer();

}  // namespace console
