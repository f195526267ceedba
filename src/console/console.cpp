// The console's cursor and colour. Every operation moves them first and
// then tells the renderer what changed; the console decides where rows end
// and when the screen scrolls, so no rendering's own wrapping can make two
// renderings drift apart.
#include "console/console.h"

#include <cstddef>

#include "console/renderers.h"
#include "platform/platform.h"
#include "utf8.h"

namespace console {
namespace {

// The PC glyphs of the control codes 0x00 to 0x1F; 0x00 shows as a blank.
constexpr char32_t CONTROL_GLYPHS[32] = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
};
constexpr char32_t DELETE_GLYPH = U'⌂';

Screen newScreen(const Renderer& renderer, int columns, int rows) {
    Screen fresh;
    fresh.renderer = &renderer;
    fresh.columns = columns > 0 ? columns : 1;
    fresh.rows = rows > 0 ? rows : 1;
    renderer.begin(fresh.columns, fresh.rows);
    return fresh;
}

// Usable outside a run too: a screen of 80 x 25 that shows nothing, which
// initConsole makes into another for a test.
Screen idle = newScreen(silentRenderer(), 80, 25);
// The screen in use: a run's own from initConsoleForStdout to finishConsole.
Screen* screen = &idle;

const Renderer& renderer() { return *screen->renderer; }

bool onScreen(int column, int row) {
    return column >= 1 && column <= screen->columns && row >= 1 && row <= screen->rows;
}

// From the last row the screen scrolls: the cursor stays on that row.
void nextRow() {
    renderer().endRow();
    screen->column = 1;
    if (screen->row < screen->rows) ++screen->row;
}

// Control codes would move a terminal's cursor or start escape sequences, so
// they are shown as glyphs; so are the C1 codes some terminals obey.
char32_t displayedCharacter(char32_t codePoint) {
    if (codePoint < 0x20) return CONTROL_GLYPHS[codePoint];
    if (codePoint == 0x7F) return DELETE_GLYPH;
    if (codePoint >= 0x80 && codePoint < 0xA0) return utf8::REPLACEMENT_CHARACTER;
    return codePoint;
}

// Characters of one row on their way to the renderer, handed over when the
// row is full, when the text ends, or when this holds no more.
struct PendingRun {
    char32_t characters[256];
    std::size_t length = 0;

    void add(char32_t character) {
        if (length == std::size(characters)) handOver();
        characters[length++] = character;
    }
    void handOver() {
        if (length > 0) renderer().putCharacters({characters, length});
        length = 0;
    }
};

// Writing into the last column moves on to the next row at once.
void putCharacter(char32_t character, PendingRun& run) {
    run.add(character);
    if (screen->column < screen->columns) {
        ++screen->column;
        return;
    }
    run.handOver();
    nextRow();
}

}  // namespace

const Renderer& silentRenderer() {
    static constexpr Renderer SILENT = {
        [](int, int) {}, [] {}, [](int) {}, [](int, int) {}, [](std::u32string_view) {}, [] {}, [] {}, [] {},
    };
    return SILENT;
}

void initConsole(const Renderer& renderer, int columns, int rows) { *screen = newScreen(renderer, columns, rows); }

void initConsoleForStdout(Screen& own) {
    screen = &own;
    const platform::StdoutScreen stdoutScreen = platform::prepareStdout();
    if (stdoutScreen.systemRenderer != nullptr) {
        initConsole(*stdoutScreen.systemRenderer, stdoutScreen.columns, stdoutScreen.rows);
    } else if (stdoutScreen.terminal) {
        initConsole(terminalRenderer(), stdoutScreen.columns, stdoutScreen.rows);
    } else {
        initConsole(plainRenderer(), 80, 1);
    }
}

void finishConsole() {
    renderer().finish();
    renderer().flush();
    // The run's screen goes with its run.
    screen = &idle;
}

void clearScreen() {
    screen->column = 1;
    screen->row = 1;
    renderer().clear();
    renderer().flush();
}

void setTextColour(int colour) {
    if (colour < 0 || colour > 15 || colour == screen->colour) return;
    screen->colour = colour;
    renderer().setColour(colour);
}

int currentRow() { return screen->row; }

void moveTo(int column, int row) {
    if (!onScreen(column, row)) return;
    screen->column = column;
    screen->row = row;
    renderer().moveTo(column, row);
}

// Handed out after every text, so a user sees a file's name while that file
// converts.
void writeText(std::string_view text) {
    PendingRun run;
    while (!text.empty()) {
        const utf8::Character decoded = utf8::decode(text);
        putCharacter(displayedCharacter(decoded.codePoint), run);
        text.remove_prefix(decoded.length);
    }
    run.handOver();
    renderer().flush();
}

void writeLineEnd() {
    nextRow();
    renderer().flush();
}

}  // namespace console
