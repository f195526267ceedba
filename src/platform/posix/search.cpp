// POSIX directory reading for the search.
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/posix/layer.h"
#include "platform/system_search.h"

namespace platform {
namespace {

// Only regular files are matches; stat follows links, so a dangling link,
// a FIFO, a device or a directory is skipped without ever being opened.
// Where the directory tells an entry's type, only links need the stat, and
// a regular file only until one stat has shown that the directory's names
// can be looked up at all (one that may be read but not searched lists
// names that cannot be opened). A file can change between the listing and
// its turn in any case, which opening it checks again.
bool isRegularEntry(DIR* directory, const dirent& entry, bool& namesLookUp) {
// Emscripten's listing (the Node.js build) types every entry that is no
// directory, link or character device as a regular file, FIFOs too.
#if defined(DT_UNKNOWN) && !defined(__EMSCRIPTEN__)
    if (entry.d_type != DT_REG && entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
    if (entry.d_type == DT_REG && namesLookUp) return true;
#endif
    struct stat status;
    if (fstatat(dirfd(directory), entry.d_name, &status, 0) != 0) return false;
    namesLookUp = true;
    return S_ISREG(status.st_mode);
}

}  // namespace

// A backslash is part of a name here.
const std::string_view search::PATH_SEPARATORS = "/";
const bool search::DRIVE_PREFIXES = false;

void search::listMatches(DirectorySearch& search) {
    posix::SystemPath path;
    if (!posix::makePath(path, search.directory.empty() ? "." : std::string_view(search.directory), {})) return;
    DIR* directory = opendir(path.text);
    if (directory == nullptr) return;
    bool namesLookUp = false;
    // The end of the listing and a failing listing look alike here: both end it.
    while (const dirent* entry = readdir(directory)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (wildcardMatches(search.wildcard, name) && isRegularEntry(directory, *entry, namesLookUp)) {
            addMatch(search, name);
        }
    }
    closedir(directory);
}

}  // namespace platform
