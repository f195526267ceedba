// Letters a to z without case, the only case folding the converter knows:
// the report's upper-cased names, the order of the matches and the wildcard
// match must agree on it. Other bytes stay as they are.
#pragma once

namespace ascii {

inline constexpr char upperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace ascii
