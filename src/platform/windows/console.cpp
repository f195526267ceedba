// Windows console: how stdout reaches it. Consoles that obey escape
// sequences get the terminal rendering as bytes; older ones get the console
// API rendering, through the real console calls below. Anything else
// (a pipe, a file) gets the bytes as they are.
#include <cstdlib>

#include "platform/windows/console_api_renderer.h"
#include "platform/platform.h"
#include "platform/windows/layer.h"

namespace platform {
namespace {

struct ConsoleState {
    bool checked = false;
    bool isConsole = false;
    bool virtualTerminal = false;
    HANDLE handle = INVALID_HANDLE_VALUE;
    DWORD originalMode = 0;
    UINT originalCodePage = 0;
    WORD originalAttributes = 0x07;
};

ConsoleState consoleState;

HANDLE stdoutHandle() { return GetStdHandle(STD_OUTPUT_HANDLE); }

// Some consoles accept virtual-terminal mode but keep the sequences as text
// (wine's does, and counts them as columns). A colour reset, which must not
// move the cursor, tells; where it did, its cells are blanked again.
bool sequencesObeyed() {
    CONSOLE_SCREEN_BUFFER_INFO before;
    CONSOLE_SCREEN_BUFFER_INFO after;
    constexpr char RESET[] = "\x1b[0m";
    DWORD done = 0;
    if (!GetConsoleScreenBufferInfo(consoleState.handle, &before) ||
        !WriteFile(consoleState.handle, RESET, sizeof RESET - 1, &done, nullptr) ||
        !GetConsoleScreenBufferInfo(consoleState.handle, &after)) {
        return false;
    }
    const COORD start = before.dwCursorPosition;
    if (after.dwCursorPosition.X == start.X && after.dwCursorPosition.Y == start.Y) return true;
    FillConsoleOutputCharacterW(consoleState.handle, L' ', sizeof RESET - 1, start, &done);
    SetConsoleCursorPosition(consoleState.handle, start);
    return false;
}

// Done once, on the first question about stdout. Without wrap at the end
// of a row, a character in the last column leaves the cursor there for the
// line end that the console sends right behind it, whatever idea of a
// pending wrap the console has.
void prepareConsole() {
    if (consoleState.checked) return;
    consoleState.checked = true;
    consoleState.handle = stdoutHandle();
    DWORD mode = 0;
    if (consoleState.handle == INVALID_HANDLE_VALUE || !GetConsoleMode(consoleState.handle, &mode)) return;
    consoleState.isConsole = true;
    consoleState.originalMode = mode;
    consoleState.originalCodePage = GetConsoleOutputCP();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(consoleState.handle, &info)) consoleState.originalAttributes = info.wAttributes;
    const DWORD withoutWrap = (mode | ENABLE_PROCESSED_OUTPUT) & ~DWORD{ENABLE_WRAP_AT_EOL_OUTPUT};
    consoleState.virtualTerminal =
        SetConsoleMode(consoleState.handle, withoutWrap | ENABLE_VIRTUAL_TERMINAL_PROCESSING) && sequencesObeyed();
    if (consoleState.virtualTerminal) {
        SetConsoleOutputCP(CP_UTF8);
    } else {
        SetConsoleMode(consoleState.handle, withoutWrap);
    }
    std::atexit(windows::restoreConsole);
}

// ---- the console calls of the console API rendering

ConsoleWindow consoleWindow() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(consoleState.handle, &info)) return {};
    return {info.srWindow.Left,
            info.srWindow.Top,
            info.srWindow.Right - info.srWindow.Left + 1,
            info.srWindow.Bottom - info.srWindow.Top + 1,
            info.dwSize.X,
            info.dwSize.Y};
}

COORD at(int x, int y) { return {static_cast<SHORT>(x), static_cast<SHORT>(y)}; }

void setAttributes(std::uint16_t attributes) { SetConsoleTextAttribute(consoleState.handle, attributes); }

void setCursor(int x, int y) { SetConsoleCursorPosition(consoleState.handle, at(x, y)); }

void writeCharacters(std::u16string_view text) {
    DWORD done = 0;
    WriteConsoleW(consoleState.handle, reinterpret_cast<const wchar_t*>(text.data()), static_cast<DWORD>(text.size()),
                  &done, nullptr);
}

void fillBlank(int x, int y, int count, std::uint16_t attributes) {
    DWORD done = 0;
    FillConsoleOutputCharacterW(consoleState.handle, L' ', static_cast<DWORD>(count), at(x, y), &done);
    FillConsoleOutputAttribute(consoleState.handle, attributes, static_cast<DWORD>(count), at(x, y), &done);
}

constexpr ConsoleCalls REAL_CONSOLE = {consoleWindow, setAttributes, setCursor, writeCharacters, fillBlank};

}  // namespace

// Also after an interrupt: the shell must not go on in the program's colours.
void windows::restoreConsole() {
    if (!consoleState.isConsole) return;
    if (consoleState.virtualTerminal) {
        DWORD done = 0;
        WriteFile(consoleState.handle, "\x1b[0m", 4, &done, nullptr);
    } else {
        SetConsoleTextAttribute(consoleState.handle, consoleState.originalAttributes);
    }
    SetConsoleMode(consoleState.handle, consoleState.originalMode);
    if (consoleState.originalCodePage != 0) SetConsoleOutputCP(consoleState.originalCodePage);
}

StdoutScreen prepareStdout() {
    prepareConsole();
    StdoutScreen screen;
    if (!consoleState.isConsole) return screen;
    screen.terminal = consoleState.virtualTerminal;
    if (!consoleState.virtualTerminal) {
        screen.systemRenderer = &consoleApiRenderer(REAL_CONSOLE, consoleState.originalAttributes);
    }
    const ConsoleWindow window = consoleWindow();
    if (window.width > 0 && window.height > 0) {
        screen.columns = window.width;
        screen.rows = window.height;
    }
    return screen;
}

// A console shows the report alone, with no file beside it.
const FileSink* systemFileSink() { return nullptr; }

void writeStdout(std::string_view bytes) {
    windows::writeAllTo(stdoutHandle(), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace platform
