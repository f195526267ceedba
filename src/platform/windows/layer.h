// What the files of the Windows layer share among themselves: names as the
// system takes them (UTF-16), handles, and the console's restoring.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::windows {

// Room for any path the Win32 calls accept without the long-path prefix, and
// then some; kept on the stack so that no per-file work allocates.
constexpr std::size_t WIDE_PATH_CAPACITY = 4096;

struct WidePath {
    wchar_t text[WIDE_PATH_CAPACITY];
    std::size_t length = 0;
};

// Joins directory and name ("" meaning the current directory) as UTF-16. Fails
// on bytes that are not UTF-8, on a NUL (which would end the name early and
// so name another file) and when the path does not fit.
bool makePath(WidePath& path, std::string_view directory, std::string_view name);
// A name in the current directory: outputs are never placed anywhere else.
bool makeLocalName(WidePath& path, std::string_view name);

// The UTF-8 form of a zero-terminated UTF-16 text, written to out. An
// unpaired surrogate, which no UTF-8 text can hold, becomes U+FFFD and makes
// the result inexact; a text that does not fit is cut and marked so.
struct Utf8Text {
    std::size_t length = 0;
    bool exact = true;
};
Utf8Text toUtf8(const wchar_t* wide, char* out, std::size_t capacity);

inline HANDLE toHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
inline std::intptr_t fromHandle(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

// Writes all bytes to a file or pipe; false on an error.
bool writeAllTo(HANDLE handle, const std::uint8_t* bytes, std::size_t count);

// The console's mode, code page and colours as they were before the run;
// also called when the run is interrupted.
void restoreConsole();

}  // namespace platform::windows
