// Windows directory reading for the search. The system is asked for every
// entry and the wildcard is matched here, on the full name: the system's own
// matching would also match 8.3 short names (KICK~1.WAV for KICK.WAVE), and
// differently on volumes that keep them and volumes that do not.
#include "platform/system_search.h"
#include "platform/windows/layer.h"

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

// Read-only, hidden, system and archive files are matches like any other.
void offerEntry(DirectorySearch& search, const WIN32_FIND_DATAW& entry) {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;
    char name[NAME_CAPACITY];
    const windows::Utf8Text converted = windows::toUtf8(entry.cFileName, name, sizeof name);
    // A name that cannot be handed on whole and exactly could not be opened.
    if (!converted.exact) return;
    const std::string_view spelled(name, converted.length);
    if (!wildcardMatches(search.wildcard, spelled)) return;
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && !linkReachesFile(search, spelled)) return;
    search::addMatch(search, spelled);
}

}  // namespace

// The directory part ends at the last / or \ ; a drive such as "C:" without
// one is a directory part too.
const std::string_view search::PATH_SEPARATORS = "/\\";
const bool search::DRIVE_PREFIXES = true;

void search::listMatches(DirectorySearch& search) {
    WidePath pattern;
    if (!windows::makePath(pattern, search.directory, "*")) return;
    // The basic information leaves the short names out.
    WIN32_FIND_DATAW entry;
    const HANDLE handle = FindFirstFileExW(pattern.text, FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH);
    if (handle == INVALID_HANDLE_VALUE) return;
    // The end of the listing and a failing listing look alike here: both end it.
    do offerEntry(search, entry);
    while (FindNextFileW(handle, &entry));
    FindClose(handle);
}

}  // namespace platform
