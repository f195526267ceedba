// What the files of the POSIX layer share among themselves: paths handed to
// the system.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::posix {

// A path handed to the system, NUL-terminated, without allocating.
struct SystemPath {
    char text[PATH_MAX];
};

// Joins directory and name ("" meaning the current directory). Fails on a
// path that does not fit or holds a NUL byte, which would name another file.
bool makePath(SystemPath& path, std::string_view directory, std::string_view name);
// A name in the current directory: outputs are never placed anywhere else.
bool makeLocalName(SystemPath& path, std::string_view name);

// Writes all bytes, resuming short and interrupted writes; false on an error.
bool writeAllTo(int handle, const std::uint8_t* bytes, std::size_t count);

}  // namespace platform::posix
