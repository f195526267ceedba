// The rendering for Windows consoles that cannot take escape sequences: the
// grid's operations carried out through the console API (attributes, cursor
// position, characters, fills). It reaches the console only through the
// record of calls below, which the Windows layer fills with the real calls.
#pragma once

#include <cstdint>
#include <string_view>

#include "renderer.h"

namespace platform {

// The visible window within the console's buffer, in buffer cells.
struct ConsoleWindow {
    int left = 0;
    int top = 0;
    int width = 80;
    int height = 25;
    int bufferWidth = 80;
    int bufferHeight = 25;
};

struct ConsoleCalls {
    ConsoleWindow (*window)();
    void (*setAttributes)(std::uint16_t attributes);
    void (*setCursor)(int x, int y);
    // Characters at the cursor; CR and LF move it as a console's processed
    // output does, scrolling the buffer at its bottom.
    void (*write)(std::u16string_view text);
    // count blanks in those attributes from x, y on; the cursor stays.
    void (*fillBlank)(int x, int y, int count, std::uint16_t attributes);
};

// startAttributes: the console's attributes when the run began, which it
// gets back at the end.
const console::Renderer& consoleApiRenderer(const ConsoleCalls& calls, std::uint16_t startAttributes);

}  // namespace platform
