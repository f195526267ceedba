// The directory search of the web edition, over the files the user picked:
// the picked folder is the current directory ("./" names it too), and its
// subfolders are not searched.
#include "platform/system_search.h"
#include "platform/web/host.h"
#include "platform/web/layer.h"

namespace platform {

const std::string_view search::PATH_SEPARATORS = "/";
const bool search::DRIVE_PREFIXES = false;

void search::listMatches(DirectorySearch& search) {
    const std::string_view directory = web::hostDirectory(search.directory);
    int matches = 0;
    double bytes = 0;
    char name[NAME_CAPACITY];
    const int count = directory.empty() ? hostFileCount() : 0;
    for (int index = 0; index < count; ++index) {
        const int length = hostFilePath(index, name, static_cast<int>(sizeof name));
        if (length <= 0 || !wildcardMatches(search.wildcard, {name, static_cast<std::size_t>(length)})) continue;
        addMatch(search, {name, static_cast<std::size_t>(length)});
        ++matches;
        bytes += hostFileSize(index);
    }
    hostMatchesListed(matches, bytes);
}

}  // namespace platform
