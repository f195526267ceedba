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
bool isRegularEntry(DIR* directory, const char* name) {
    struct stat status;
    return fstatat(dirfd(directory), name, &status, 0) == 0 && S_ISREG(status.st_mode);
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
    // The end of the listing and a failing listing look alike here: both end it.
    while (const dirent* entry = readdir(directory)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (wildcardMatches(search.wildcard, name) && isRegularEntry(directory, name)) addMatch(search, name);
    }
    closedir(directory);
}

}  // namespace platform
