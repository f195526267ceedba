// Windows directory search: the files of one directory that match a
// wildcard.
#include "platform/platform.h"
#include "platform/windows_layer.h"

namespace platform {

using windows::WidePath;

namespace {

// A link to a file is a match only when what it points at is a file; a
// dangling link or one to a directory is not.
bool linkReachesFile(const DirectorySearch& search, std::string_view name) {
    WidePath path;
    if (!windows::makePath(path, search.directory, name)) return false;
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
    const windows::Utf8Text converted = windows::toUtf8(entry.cFileName, name, sizeof name);
    // A name that cannot be handed on whole and exactly could not be opened.
    if (!converted.exact) return false;
    const std::string_view spelled(name, converted.length);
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
    if (search.wildcard.empty() || !windows::makePath(pattern, {}, searchPath)) return false;
    // The system matches the wildcard by its own rules: without case, with
    // *.* matching every name.
    WIN32_FIND_DATAW entry;
    const HANDLE handle = FindFirstFileExW(pattern.text, FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH);
    if (handle == INVALID_HANDLE_VALUE) return false;
    search.handle = windows::fromHandle(handle);
    if (takeEntry(search, entry)) return true;
    return findNext(search);
}

bool findNext(DirectorySearch& search) {
    if (search.handle == 0) return false;
    WIN32_FIND_DATAW entry;
    // The end of the listing and a failing listing look alike here: both
    // close the walk, so that no match is ever handed out twice.
    while (FindNextFileW(windows::toHandle(search.handle), &entry)) {
        if (takeEntry(search, entry)) return true;
    }
    closeSearch(search);
    return false;
}

void closeSearch(DirectorySearch& search) {
    if (search.handle != 0) FindClose(windows::toHandle(search.handle));
    search.handle = 0;
}

}  // namespace platform
