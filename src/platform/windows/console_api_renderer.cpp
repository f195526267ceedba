#include "platform/windows/console_api_renderer.h"

#include <algorithm>
#include <cstddef>

#include "platform/windows/utf16.h"

namespace platform {
namespace {

// The console's attribute word holds the foreground colour in its low four
// bits, in the PC's own order (blue 1, green 2, red 4, bright 8).
constexpr std::uint16_t FOREGROUND_BITS = 0x0F;

struct ConsoleApiState {
    const ConsoleCalls* calls = nullptr;
    std::uint16_t startAttributes = 0x07;
    std::uint16_t attributes = 0x07;
};

ConsoleApiState state;

void begin(int, int) { state.attributes = state.startAttributes; }

// The visible window only: rows scrolled out of it are kept as they are.
void clear() {
    const ConsoleWindow window = state.calls->window();
    for (int y = window.top; y < window.top + window.height; ++y) {
        state.calls->fillBlank(window.left, y, window.width, state.attributes);
    }
    state.calls->setCursor(window.left, window.top);
}

void setColour(int colour) {
    state.attributes = static_cast<std::uint16_t>((state.attributes & ~FOREGROUND_BITS) | colour);
    state.calls->setAttributes(state.attributes);
}

// Columns and rows count from the top left of the visible window.
void moveTo(int column, int row) {
    const ConsoleWindow window = state.calls->window();
    state.calls->setCursor(std::clamp(window.left + column - 1, 0, window.bufferWidth - 1),
                           std::clamp(window.top + row - 1, 0, window.bufferHeight - 1));
}

void putCharacters(std::u32string_view characters) {
    char16_t units[512];
    std::size_t length = 0;
    for (char32_t character : characters) {
        if (length + 2 > std::size(units)) {
            state.calls->write({units, length});
            length = 0;
        }
        char16_t encoded[2];
        const std::size_t count = utf16::encode(character, encoded);
        for (std::size_t i = 0; i < count; ++i) units[length++] = encoded[i];
    }
    if (length > 0) state.calls->write({units, length});
}

void endRow() { state.calls->write(u"\r\n"); }

void flush() {}

void finish() {
    state.attributes = state.startAttributes;
    state.calls->setAttributes(state.attributes);
}

constexpr console::Renderer CONSOLE_API = {begin, clear, setColour, moveTo, putCharacters, endRow, flush, finish};

}  // namespace

const console::Renderer& consoleApiRenderer(const ConsoleCalls& calls, std::uint16_t startAttributes) {
    state.calls = &calls;
    state.startAttributes = startAttributes;
    state.attributes = startAttributes;
    return CONSOLE_API;
}

}  // namespace platform
