// Windows text: UTF-8 inside the program, UTF-16 for the system; paths built
// from UTF-8 names; and the command line, read in its wide form.
#include "platform/windows/layer.h"

#include <shellapi.h>

#include <cwchar>

#include "platform/platform.h"
#include "platform/system_arguments.h"
#include "platform/windows/utf16.h"
#include "utf8.h"

namespace platform {

using windows::WidePath;

namespace {

bool appendWide(WidePath& path, std::string_view text) {
    while (!text.empty()) {
        const utf8::Character character = utf8::decode(text);
        if (!character.valid || character.codePoint == 0) return false;
        char16_t units[2];
        const std::size_t count = utf16::encode(character.codePoint, units);
        if (path.length + count >= windows::WIDE_PATH_CAPACITY) return false;
        for (std::size_t i = 0; i < count; ++i) path.text[path.length++] = static_cast<wchar_t>(units[i]);
        text.remove_prefix(character.length);
    }
    path.text[path.length] = L'\0';
    return true;
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

// A directory such as "C:" names a drive's current directory and takes no
// separator.
bool windows::makePath(WidePath& path, std::string_view directory, std::string_view name) {
    path.length = 0;
    if (!appendWide(path, directory)) return false;
    const bool needsSeparator = !directory.empty() && !isSeparator(directory.back()) && directory.back() != ':';
    return appendWide(path, needsSeparator ? "\\" : "") && appendWide(path, name);
}

// A colon would name a drive or an alternate data stream of another file.
bool windows::makeLocalName(WidePath& path, std::string_view name) {
    return !name.empty() && name.find_first_of("/\\:") == std::string_view::npos && makePath(path, {}, name);
}

windows::Utf8Text windows::toUtf8(const wchar_t* wide, char* out, std::size_t capacity) {
    Utf8Text result;
    for (std::size_t i = 0; wide[i] != L'\0'; ++i) {
        const auto unit = static_cast<char16_t>(wide[i]);
        char32_t codePoint = unit;
        if (utf16::isHighSurrogate(unit) && utf16::isLowSurrogate(static_cast<char16_t>(wide[i + 1]))) {
            codePoint = utf16::combine(unit, static_cast<char16_t>(wide[++i]));
        } else if (utf16::isHighSurrogate(unit) || utf16::isLowSurrogate(unit)) {
            codePoint = utf8::REPLACEMENT_CHARACTER;
            result.exact = false;
        }
        char bytes[4];
        const std::size_t count = utf8::encode(codePoint, bytes);
        if (result.length + count > capacity) {
            result.exact = false;
            break;
        }
        for (std::size_t k = 0; k < count; ++k) out[result.length++] = bytes[k];
    }
    return result;
}

}  // namespace platform

namespace platform::arguments {

// argv holds the arguments in the ANSI code page, which cannot spell every
// name; the wide command line can.
bool fromSystem(std::vector<std::string>& arguments) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return false;
    for (int i = 1; i < count; ++i) {
        // At most three bytes for each UTF-16 unit.
        std::string text(std::wcslen(wide[i]) * 3, '\0');
        text.resize(windows::toUtf8(wide[i], text.data(), text.size()).length);
        arguments.push_back(std::move(text));
    }
    LocalFree(wide);
    return true;
}

}  // namespace platform::arguments
