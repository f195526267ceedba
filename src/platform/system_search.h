// Where the directory search that every system shares (directory_search.cpp:
// the listing in name order) meets a system's own layer, which reads the
// directory.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/platform.h"

namespace platform::search {

// From the system's layer: the characters that end a directory part of a
// search path, and whether a drive such as "C:" is a directory part too.
extern const std::string_view PATH_SEPARATORS;
extern const bool DRIVE_PREFIXES;
// From the system's layer: calls addMatch for each regular file of
// search.directory (links followed) whose name matches search.wildcard.
// Stops quietly where reading the directory fails.
void listMatches(DirectorySearch& search);

// Adds a name to the listing.
void addMatch(DirectorySearch& search, std::string_view name);

}  // namespace platform::search
