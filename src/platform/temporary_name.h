// The names of temporary output files: ".krivelan-<process id>-<n>.tmp" in
// the current directory. The leading dot keeps them out of ordinary
// listings, and the process id keeps runs in one folder apart.
#pragma once

#include <string_view>

#include "krivelan.h"

namespace platform {

inline constexpr std::string_view TEMPORARY_PREFIX = ".krivelan-";
inline constexpr std::string_view TEMPORARY_SUFFIX = ".tmp";

// The name of this process's number-th temporary file.
NameText temporaryName(unsigned number);

}  // namespace platform
