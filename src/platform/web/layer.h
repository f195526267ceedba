// What the files of the web layer share among themselves.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace platform::web {

// A directory as the host names it among the picked files: the picked folder
// is the current directory, "", and "./" names it too.
inline std::string_view hostDirectory(std::string_view directory) {
    while (directory.starts_with("./")) directory.remove_prefix(2);
    return directory;
}

// Hands each finished file to the page's results list (file_records.cpp).
extern const FileSink PAGE_RESULTS;

}  // namespace platform::web
