// What the files of the web layer share among themselves.
#pragma once

#include <string_view>

namespace platform::web {

// A directory as the host names it among the picked files: the picked folder
// is the current directory, "", and "./" names it too.
inline std::string_view hostDirectory(std::string_view directory) {
    while (directory.starts_with("./")) directory.remove_prefix(2);
    return directory;
}

}  // namespace platform::web
