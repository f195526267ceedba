// POSIX directory search: the entries of one directory that match a
// wildcard, in the order the directory lists them.
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/platform.h"
#include "platform/posix_layer.h"

namespace platform {
namespace {

DIR* searchDirectory(const DirectorySearch& search) { return reinterpret_cast<DIR*>(search.handle); }

// Only regular files are matches; stat follows links, so a dangling link,
// a FIFO, a device or a directory is skipped without ever being opened.
bool isRegularEntry(DIR* directory, const char* name) {
    struct stat status;
    return fstatat(dirfd(directory), name, &status, 0) == 0 && S_ISREG(status.st_mode);
}

bool isCandidate(const DirectorySearch& search, DIR* directory, const char* name) {
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    return wildcardMatches(search.wildcard, name) && isRegularEntry(directory, name);
}

}  // namespace

bool findFirst(DirectorySearch& search, std::string_view searchPath) {
    closeSearch(search);
    const std::size_t slash = searchPath.rfind('/');
    const std::size_t wildcardStart = slash == std::string_view::npos ? 0 : slash + 1;
    search.directory.assign(searchPath.substr(0, wildcardStart));
    search.wildcard.assign(searchPath.substr(wildcardStart));
    search.name = {};
    posix::SystemPath path;
    if (!posix::makePath(path, search.directory.empty() ? "." : std::string_view(search.directory), {})) return false;
    DIR* directory = opendir(path.text);
    if (directory == nullptr) return false;
    search.handle = reinterpret_cast<std::intptr_t>(directory);
    return findNext(search);
}

bool findNext(DirectorySearch& search) {
    DIR* directory = searchDirectory(search);
    if (directory == nullptr) return false;
    for (;;) {
        // The end of the listing and a failing listing look alike here: both
        // close the walk, so that no match is ever handed out twice.
        const dirent* entry = readdir(directory);
        if (entry == nullptr) break;
        if (isCandidate(search, directory, entry->d_name)) {
            search.name.assign(entry->d_name);
            return true;
        }
    }
    closeSearch(search);
    return false;
}

void closeSearch(DirectorySearch& search) {
    if (DIR* directory = searchDirectory(search)) closedir(directory);
    search.handle = 0;
}

}  // namespace platform
