// Windows implementation of the platform layer: the Win32 API with wide
// names, which the rest of the program sees as UTF-8.
#include "platform/platform.h"
#include "platform/system_files.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// ---- names: UTF-8 inside the program, UTF-16 for the system

// Room for any path the Win32 calls accept without the long-path prefix, and
// then some; kept on the stack so that no per-file work allocates.
constexpr std::size_t WIDE_PATH_CAPACITY = 4096;

struct WidePath {
    wchar_t text[WIDE_PATH_CAPACITY];
    std::size_t length = 0;
};

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one character of UTF-8 at text[index]; returns its length in bytes,
// or 0 when the bytes are not UTF-8. Lone surrogates in their 3-byte form are
// accepted, because Windows names may hold them and must survive the round
// trip (see appendUtf8).
std::size_t decodeUtf8(std::string_view text, std::size_t index, char32_t& codePoint) {
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[index + i]); };
    const unsigned char lead = byteAt(0);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead < 0xC2 || lead > 0xF4 || text.size() - index < length) return 0;
    codePoint = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (!isContinuation(byteAt(i))) return 0;
        codePoint = (codePoint << 6) | (byteAt(i) & 0x3Fu);
    }
    constexpr char32_t SMALLEST[5] = {0, 0, 0x80, 0x800, 0x10000};  // shorter forms are overlong
    if (codePoint < SMALLEST[length] || codePoint > 0x10FFFF) return 0;
    return length;
}

// Appends text to path as UTF-16. Fails on bytes that are not UTF-8, on a NUL
// (which would end the name early and so name another file) and when the
// path does not fit.
bool appendWide(WidePath& path, std::string_view text) {
    for (std::size_t index = 0; index < text.size();) {
        char32_t codePoint = 0;
        const std::size_t length = decodeUtf8(text, index, codePoint);
        if (length == 0 || codePoint == 0) return false;
        const std::size_t units = codePoint >= 0x10000 ? 2 : 1;
        if (path.length + units >= WIDE_PATH_CAPACITY) return false;
        if (units == 2) {
            path.text[path.length++] = static_cast<wchar_t>(0xD800 + ((codePoint - 0x10000) >> 10));
            path.text[path.length++] = static_cast<wchar_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        } else {
            path.text[path.length++] = static_cast<wchar_t>(codePoint);
        }
        index += length;
    }
    path.text[path.length] = L'\0';
    return true;
}

bool isHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool isLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

// Converts a zero-terminated UTF-16 name to UTF-8 in out (capacity bytes);
// returns the byte count, or SIZE_MAX when it does not fit. A lone surrogate
// becomes its 3-byte form, so that the name can be opened again.
std::size_t appendUtf8(const wchar_t* wide, char* out, std::size_t capacity) {
    std::size_t length = 0;
    for (std::size_t i = 0; wide[i] != L'\0'; ++i) {
        char32_t codePoint = static_cast<char32_t>(wide[i]);
        if (isHighSurrogate(wide[i]) && isLowSurrogate(wide[i + 1])) {
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (static_cast<char32_t>(wide[i + 1]) - 0xDC00);
            ++i;
        }
        const std::size_t bytes = codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
        if (length + bytes > capacity) return SIZE_MAX;
        if (bytes == 1) {
            out[length++] = static_cast<char>(codePoint);
            continue;
        }
        constexpr unsigned char LEADS[5] = {0, 0, 0xC0, 0xE0, 0xF0};
        out[length] = static_cast<char>(LEADS[bytes] | (codePoint >> (6 * (bytes - 1))));
        for (std::size_t k = 1; k < bytes; ++k) {
            out[length + k] = static_cast<char>(0x80 | ((codePoint >> (6 * (bytes - 1 - k))) & 0x3F));
        }
        length += bytes;
    }
    return length;
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Joins directory and name ("" meaning the current directory); a directory
// such as "C:" names a drive's current directory and takes no separator.
bool makePath(WidePath& path, std::string_view directory, std::string_view name) {
    path.length = 0;
    if (!appendWide(path, directory)) return false;
    const bool needsSeparator = !directory.empty() && !isSeparator(directory.back()) && directory.back() != ':';
    return appendWide(path, needsSeparator ? "\\" : "") && appendWide(path, name);
}

// A name in the current directory: outputs are never placed anywhere else.
// A colon would name a drive or an alternate data stream of another file.
bool makeLocalName(WidePath& path, std::string_view name) {
    return !name.empty() && name.find_first_of("/\\:") == std::string_view::npos && makePath(path, {}, name);
}

// ---- files

HANDLE toHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
std::intptr_t fromHandle(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow, true};
}

bool sameFile(const BY_HANDLE_FILE_INFORMATION& info, const FileIdentity& identity) {
    const FileIdentity found = identityOf(info);
    return identity.known && found.device == identity.device && found.index == identity.index;
}

// Opens the entry itself, never what a link points at, just to look at it
// (and, with DELETE in access, to remove it).
HANDLE openEntry(const WidePath& path, DWORD access) {
    return CreateFileW(path.text, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Whether name in the current directory is the input itself (a hard link, or
// the same file under another spelling, as names here ignore case).
bool namesInput(const WidePath& path, const FileIdentity& input) {
    const HANDLE entry = openEntry(path, FILE_READ_ATTRIBUTES);
    if (entry == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool same = GetFileInformationByHandle(entry, &info) && sameFile(info, input);
    CloseHandle(entry);
    return same;
}

// One ReadFile or WriteFile call moves at most a DWORD's worth; larger
// requests take turns.
constexpr std::size_t LARGEST_TRANSFER = 1u << 30;

bool writeHandle(HANDLE handle, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        DWORD put = 0;
        const DWORD wanted = static_cast<DWORD>(std::min(count, LARGEST_TRANSFER));
        if (!WriteFile(handle, bytes, wanted, &put, nullptr) || put == 0) return false;
        bytes += put;
        count -= put;
    }
    return true;
}

// ---- the temporary output and Ctrl+C

// The console's control handler runs on a thread of its own. It takes this
// lock and never gives it back, so that once it has removed the temporary
// file the main thread cannot create or rename another before the process
// ends; the main thread holds it while it creates, renames or removes one.
SRWLOCK temporaryLock = SRWLOCK_INIT;
wchar_t interruptName[64];
bool interruptNameSet = false;

struct TemporaryLock {
    TemporaryLock() { AcquireSRWLockExclusive(&temporaryLock); }
    ~TemporaryLock() { ReleaseSRWLockExclusive(&temporaryLock); }
    TemporaryLock(const TemporaryLock&) = delete;
    TemporaryLock& operator=(const TemporaryLock&) = delete;
};

void removeTemporaryLocked(OutputFile& file) {
    WidePath path;
    if (makeLocalName(path, file.temporaryName.view())) DeleteFileW(path.text);
    interruptNameSet = false;
}

// Closes the handle; a failing close may mean lost data.
void closeOutputHandle(OutputFile& file) {
    if (file.handle != -1 && !CloseHandle(toHandle(file.handle))) file.failed = true;
    file.handle = -1;
    file.open = false;
}

bool openTemporaryFile(OutputFile& file) {
    static unsigned counter = 0;
    TemporaryLock lock;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, ".krivelan-%lu-%u.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                      counter++);
        WidePath path;
        if (!makeLocalName(path, name)) return false;
        // Sharing delete lets the control handler remove the file while it is open.
        const HANDLE handle = CreateFileW(path.text, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) continue;  // also a directory
        if (handle == INVALID_HANDLE_VALUE) return false;
        file.handle = fromHandle(handle);
        file.temporaryName.assign(name);
        std::copy(path.text, path.text + path.length + 1, interruptName);
        interruptNameSet = true;
        return true;
    }
    return false;
}

// ---- console

// How stdout reaches a console: bytes with virtual-terminal sequences that
// the console obeys itself, or, where it cannot (consoles before Windows 10),
// the same bytes carried out here through the console API.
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

// The console API rendering of the few sequences the console module sends:
// SGR colours (ESC [ n m), cursor position (ESC [ row ; column H), clear
// screen (ESC [ 2 J), and UTF-8 text with CR LF. Anything else is dropped.
struct LegacyRenderer {
    enum class State { Text, Escape, Sequence } state = State::Text;
    int parameters[4] = {};
    int parameterCount = 0;
    char pendingText[4] = {};  // the start of a character split between two writes
    std::size_t pendingLength = 0;
    WORD attributes = 0x07;
};

LegacyRenderer legacy;

HANDLE stdoutHandle() { return GetStdHandle(STD_OUTPUT_HANDLE); }

// Also after an interrupt: the shell must not go on in the program's colours.
void restoreConsole() {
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
// line end that the console module sends right behind it, whatever idea of
// a pending wrap the console has.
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
    legacy.attributes = consoleState.originalAttributes;
    const DWORD withoutWrap = (mode | ENABLE_PROCESSED_OUTPUT) & ~DWORD{ENABLE_WRAP_AT_EOL_OUTPUT};
    consoleState.virtualTerminal =
        SetConsoleMode(consoleState.handle, withoutWrap | ENABLE_VIRTUAL_TERMINAL_PROCESSING) && sequencesObeyed();
    if (consoleState.virtualTerminal) {
        SetConsoleOutputCP(CP_UTF8);
    } else {
        SetConsoleMode(consoleState.handle, withoutWrap);
    }
    std::atexit(restoreConsole);
}

// Console attribute bits by ANSI colour number: ANSI counts red, green,
// yellow, blue; the console's bits are blue 1, green 2, red 4.
constexpr WORD ANSI_TO_CONSOLE[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void applySgr(int code) {
    const WORD foregroundMask = 0x0F;
    WORD& attributes = legacy.attributes;
    if (code == 0) {
        attributes = consoleState.originalAttributes;
    } else if (code == 39) {
        attributes = static_cast<WORD>((attributes & ~foregroundMask) | (consoleState.originalAttributes & foregroundMask));
    } else if (code >= 30 && code <= 37) {
        attributes = static_cast<WORD>((attributes & ~foregroundMask) | ANSI_TO_CONSOLE[code - 30]);
    } else if (code >= 90 && code <= 97) {
        attributes = static_cast<WORD>((attributes & ~foregroundMask) | ANSI_TO_CONSOLE[code - 90] | FOREGROUND_INTENSITY);
    }
    SetConsoleTextAttribute(consoleState.handle, attributes);
}

// Rows and columns of sequences count from the top left of the visible window.
void moveCursor(int row, int column) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(consoleState.handle, &info)) return;
    const int x = std::clamp(info.srWindow.Left + column - 1, 0, info.dwSize.X - 1);
    const int y = std::clamp(info.srWindow.Top + row - 1, 0, info.dwSize.Y - 1);
    SetConsoleCursorPosition(consoleState.handle, {static_cast<SHORT>(x), static_cast<SHORT>(y)});
}

void clearWindow() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(consoleState.handle, &info)) return;
    const DWORD width = static_cast<DWORD>(info.srWindow.Right - info.srWindow.Left + 1);
    for (SHORT y = info.srWindow.Top; y <= info.srWindow.Bottom; ++y) {
        DWORD done = 0;
        const COORD start{info.srWindow.Left, y};
        FillConsoleOutputCharacterW(consoleState.handle, L' ', width, start, &done);
        FillConsoleOutputAttribute(consoleState.handle, legacy.attributes, width, start, &done);
    }
    SetConsoleCursorPosition(consoleState.handle, {info.srWindow.Left, info.srWindow.Top});
}

void runSequence(char final) {
    const int first = legacy.parameterCount > 0 ? legacy.parameters[0] : 0;
    const int second = legacy.parameterCount > 1 ? legacy.parameters[1] : 0;
    if (final == 'm') {
        if (legacy.parameterCount == 0) applySgr(0);
        for (int i = 0; i < legacy.parameterCount; ++i) applySgr(legacy.parameters[i]);
    } else if (final == 'H') {
        moveCursor(std::max(first, 1), std::max(second, 1));
    } else if (final == 'J' && first == 2) {
        clearWindow();
    }
}

// Bytes at the end of text that start a character not yet complete.
std::size_t incompleteTail(std::string_view text) {
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, text.size()); ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if (isContinuation(byte)) continue;
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

void writeConsoleText(std::string_view text) {
    wchar_t wide[1024];
    while (!text.empty()) {
        // Cut at a character boundary, so that no piece splits a character.
        std::size_t piece = std::min<std::size_t>(text.size(), 1000);
        piece -= piece < text.size() ? incompleteTail(text.substr(0, piece)) : 0;
        const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(piece), wide, 1024);
        DWORD done = 0;
        if (units > 0) WriteConsoleW(consoleState.handle, wide, static_cast<DWORD>(units), &done, nullptr);
        text.remove_prefix(piece);
    }
}

// Completes the character that the last write left open with the
// continuation bytes at the start of bytes. A character cut short by some
// other byte is written as it is, and shows as a replacement character.
void finishPendingCharacter(std::string_view& bytes) {
    if (legacy.pendingLength == 0) return;
    const auto lead = static_cast<unsigned char>(legacy.pendingText[0]);
    const std::size_t needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    while (legacy.pendingLength < needed && !bytes.empty() && isContinuation(static_cast<unsigned char>(bytes[0]))) {
        legacy.pendingText[legacy.pendingLength++] = bytes[0];
        bytes.remove_prefix(1);
    }
    if (legacy.pendingLength < needed && bytes.empty()) return;
    writeConsoleText({legacy.pendingText, legacy.pendingLength});
    legacy.pendingLength = 0;
}

void renderThroughConsoleApi(std::string_view bytes) {
    finishPendingCharacter(bytes);
    std::size_t textStart = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (legacy.state == LegacyRenderer::State::Text) {
            if (c != '\x1b') continue;
            writeConsoleText(bytes.substr(textStart, i - textStart));
            legacy.state = LegacyRenderer::State::Escape;
        } else if (legacy.state == LegacyRenderer::State::Escape) {
            legacy.state = c == '[' ? LegacyRenderer::State::Sequence : LegacyRenderer::State::Text;
            legacy.parameterCount = 0;
            textStart = i + 1;
        } else if (c >= '0' && c <= '9') {
            if (legacy.parameterCount == 0) legacy.parameters[legacy.parameterCount++] = 0;
            int& value = legacy.parameters[legacy.parameterCount - 1];
            value = std::min(value * 10 + (c - '0'), 9999);
        } else if (c == ';') {
            if (legacy.parameterCount == 0) legacy.parameters[legacy.parameterCount++] = 0;
            if (legacy.parameterCount < 4) legacy.parameters[legacy.parameterCount++] = 0;
        } else {
            runSequence(c);
            legacy.state = LegacyRenderer::State::Text;
            textStart = i + 1;
        }
    }
    if (legacy.state != LegacyRenderer::State::Text) return;
    std::string_view rest = bytes.substr(std::min(textStart, bytes.size()));
    legacy.pendingLength = incompleteTail(rest);
    std::memcpy(legacy.pendingText, rest.data() + rest.size() - legacy.pendingLength, legacy.pendingLength);
    rest.remove_suffix(legacy.pendingLength);
    writeConsoleText(rest);
}

// Ctrl+C, Ctrl+Break and closing the console window end the process through
// the default handler once the temporary file is gone. The lock is kept (see
// temporaryLock). Ctrl+C that was ignored at start stays ignored: the system
// then never calls this.
BOOL WINAPI interruptHandler(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    AcquireSRWLockExclusive(&temporaryLock);
    if (interruptNameSet) DeleteFileW(interruptName);
    restoreConsole();
    return FALSE;
}

}  // namespace

// ---- inputs

std::size_t files::readAt(const InputFile& file, std::uint8_t* buffer, std::size_t count, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < count) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset + done);
        at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
        DWORD got = 0;
        const DWORD wanted = static_cast<DWORD>(std::min(count - done, LARGEST_TRANSFER));
        if (!ReadFile(toHandle(file.handle), buffer + done, wanted, &got, &at) || got == 0) break;
        done += got;
    }
    return done;
}

bool openInput(InputFile& file, std::string_view directory, std::string_view name) {
    files::resetInput(file);
    WidePath path;
    if (name.empty() || !makePath(path, directory, name)) return false;
    // Opening a directory without backup semantics fails; a device opens but
    // is no disk file and is closed again unread.
    const HANDLE handle = CreateFileW(path.text, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(handle);
        return false;
    }
    file.handle = fromHandle(handle);
    file.length = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    file.identity = identityOf(info);
    return true;
}

void closeInput(InputFile& file) {
    if (file.handle != -1) CloseHandle(toHandle(file.handle));
    files::resetInput(file);
}

// ---- outputs

bool files::writeAll(const OutputFile& file, const std::uint8_t* bytes, std::size_t count) {
    return writeHandle(toHandle(file.handle), bytes, count);
}

bool files::openTemporary(OutputFile& file) {
    WidePath path;
    return makeLocalName(path, file.finalName.view()) && openTemporaryFile(file);
}

bool files::placeTemporary(OutputFile& file, const FileIdentity& input) {
    TemporaryLock lock;
    closeOutputHandle(file);
    WidePath temporary;
    WidePath final;
    // Renaming replaces a file or a link of the final name itself; a
    // directory of that name makes it fail.
    const bool placed = !file.failed && makeLocalName(temporary, file.temporaryName.view()) &&
                        makeLocalName(final, file.finalName.view()) && !namesInput(final, input) &&
                        MoveFileExW(temporary.text, final.text, MOVEFILE_REPLACE_EXISTING);
    if (placed) {
        interruptNameSet = false;
    } else {
        removeTemporaryLocked(file);
    }
    return placed;
}

void files::removeTemporary(OutputFile& file) {
    TemporaryLock lock;
    closeOutputHandle(file);
    removeTemporaryLocked(file);
}

void files::removeStaleFile(std::string_view name, const FileIdentity& input) {
    WidePath path;
    if (!makeLocalName(path, name)) return;
    // The entry is examined and removed through one handle, so that what is
    // removed is what was examined.
    const HANDLE entry = openEntry(path, DELETE | FILE_READ_ATTRIBUTES);
    if (entry == INVALID_HANDLE_VALUE) return;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(entry, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        !sameFile(info, input)) {
        FILE_DISPOSITION_INFO disposition{TRUE};
        SetFileInformationByHandle(entry, FileDispositionInfo, &disposition, sizeof disposition);
    }
    CloseHandle(entry);
}

// ---- directory search

namespace {

// A link to a file is a match only when what it points at is a file; a
// dangling link or one to a directory is not.
bool linkReachesFile(const DirectorySearch& search, std::string_view name) {
    WidePath path;
    if (!makePath(path, search.directory, name)) return false;
    const HANDLE target = CreateFileW(path.text, FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool isFile = GetFileInformationByHandle(target, &info) &&
                        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    CloseHandle(target);
    return isFile;
}

// Takes the entry as the current match when it is a file whose name fits.
// Read-only, hidden, system and archive files are matches like any other.
bool takeEntry(DirectorySearch& search, const WIN32_FIND_DATAW& entry) {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    char name[NAME_CAPACITY];
    const std::size_t length = appendUtf8(entry.cFileName, name, sizeof name);
    if (length == SIZE_MAX) return false;  // a name that cannot be handed on whole could not be opened
    const std::string_view spelled(name, length);
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && !linkReachesFile(search, spelled)) {
        return false;
    }
    search.name.assign(spelled);
    return true;
}

// The directory part ends at the last / or \ ; a drive such as "C:" without
// one is a directory part too.
std::size_t wildcardStartOf(std::string_view searchPath) {
    const std::size_t separator = searchPath.find_last_of("/\\");
    if (separator != std::string_view::npos) return separator + 1;
    return searchPath.size() >= 2 && searchPath[1] == ':' ? 2 : 0;
}

}  // namespace

bool findFirst(DirectorySearch& search, std::string_view searchPath) {
    closeSearch(search);
    const std::size_t wildcardStart = wildcardStartOf(searchPath);
    search.directory.assign(searchPath.substr(0, wildcardStart));
    search.wildcard.assign(searchPath.substr(wildcardStart));
    search.name = {};
    WidePath pattern;
    if (search.wildcard.empty() || !makePath(pattern, {}, searchPath)) return false;
    // The system matches the wildcard by its own rules: without case, with
    // *.* matching every name.
    WIN32_FIND_DATAW entry;
    const HANDLE handle = FindFirstFileExW(pattern.text, FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH);
    if (handle == INVALID_HANDLE_VALUE) return false;
    search.handle = fromHandle(handle);
    if (takeEntry(search, entry)) return true;
    return findNext(search);
}

bool findNext(DirectorySearch& search) {
    if (search.handle == 0) return false;
    WIN32_FIND_DATAW entry;
    // The end of the listing and a failing listing look alike here: both
    // close the walk, so that no match is ever handed out twice.
    while (FindNextFileW(toHandle(search.handle), &entry)) {
        if (takeEntry(search, entry)) return true;
    }
    closeSearch(search);
    return false;
}

void closeSearch(DirectorySearch& search) {
    if (search.handle != 0) FindClose(toHandle(search.handle));
    search.handle = 0;
}

// ---- command line

// argv holds the arguments in the ANSI code page, which cannot spell every
// name; the wide command line can.
std::vector<std::string> commandLineArguments(int, char**) {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return arguments;
    for (int i = 1; i < count; ++i) {
        std::string text(std::wcslen(wide[i]) * 3, '\0');
        text.resize(appendUtf8(wide[i], text.data(), text.size()));
        arguments.push_back(std::move(text));
    }
    LocalFree(wide);
    return arguments;
}

// ---- terminal

bool stdoutIsTerminal() {
    prepareConsole();
    return consoleState.isConsole;
}

void terminalSize(int& columns, int& rows) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    const bool known = GetConsoleScreenBufferInfo(stdoutHandle(), &info);
    columns = known ? info.srWindow.Right - info.srWindow.Left + 1 : 80;
    rows = known ? info.srWindow.Bottom - info.srWindow.Top + 1 : 25;
    if (columns < 1) columns = 80;
    if (rows < 1) rows = 25;
}

void writeStdout(std::string_view bytes) {
    prepareConsole();
    if (consoleState.isConsole && !consoleState.virtualTerminal) {
        renderThroughConsoleApi(bytes);
        return;
    }
    writeHandle(stdoutHandle(), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// ---- interrupts

void installInterruptCleanup() { SetConsoleCtrlHandler(interruptHandler, TRUE); }

}  // namespace platform
