// The directory search on every system: the matches are listed once, when
// the search starts, and handed out sorted, so that a folder gives the same
// report in every run whatever order its directory keeps.
#include <algorithm>
#include <limits>

#include "ascii.h"
#include "platform/system_search.h"

namespace platform {
namespace {

// Byte by byte on the names with a to z upper-cased, as the report shows them.
bool upperCaseBefore(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = static_cast<unsigned char>(ascii::upperCase(a[i]));
        const unsigned char y = static_cast<unsigned char>(ascii::upperCase(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

std::string_view nameAt(const DirectorySearch& search, std::uint32_t start) {
    return {search.names.data() + start};
}

void sortMatches(DirectorySearch& search) {
    std::sort(search.starts.begin(), search.starts.end(), [&](std::uint32_t a, std::uint32_t b) {
        const std::string_view first = nameAt(search, a);
        const std::string_view second = nameAt(search, b);
        if (upperCaseBefore(first, second)) return true;
        if (upperCaseBefore(second, first)) return false;
        return first < second;
    });
}

// Where the wildcard part of a search path begins, behind the directory part.
std::size_t wildcardStart(std::string_view searchPath) {
    const std::size_t separator = searchPath.find_last_of(search::PATH_SEPARATORS);
    if (separator != std::string_view::npos) return separator + 1;
    return search::DRIVE_PREFIXES && searchPath.size() >= 2 && searchPath[1] == ':' ? 2 : 0;
}

}  // namespace

void search::addMatch(DirectorySearch& search, std::string_view name) {
    // Names hold no NUL byte, so one ends each name; a listing beyond 4 GiB
    // of names is cut there.
    if (name.empty() || search.names.size() + name.size() >= std::numeric_limits<std::uint32_t>::max()) return;
    search.starts.push_back(static_cast<std::uint32_t>(search.names.size()));
    search.names.append(name);
    search.names.push_back('\0');
}

bool findFirst(DirectorySearch& search, std::string_view searchPath) {
    closeSearch(search);
    const std::size_t start = wildcardStart(searchPath);
    search.directory.assign(searchPath.substr(0, start));
    search.wildcard.assign(searchPath.substr(start));
    if (search.wildcard.empty()) return false;
    search::listMatches(search);
    sortMatches(search);
    return findNext(search);
}

bool findNext(DirectorySearch& search) {
    if (search.next >= search.starts.size()) return false;
    search.name.assign(nameAt(search, search.starts[search.next++]));
    return true;
}

void closeSearch(DirectorySearch& search) {
    search.names = {};
    search.starts = {};
    search.next = 0;
    search.name = {};
}

}  // namespace platform
