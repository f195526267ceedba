// Wildcard matching for the directory search.
#include "ascii.h"
#include "platform/platform.h"
#include "utf8.h"

namespace platform {
namespace {

// Bytes of the character that starts at index: ? stands for one character,
// not one byte.
std::size_t characterLength(std::string_view text, std::size_t index) {
    return utf8::decode(text.substr(index)).length;
}

// Greedy matching that remembers only the last *: when the rest fails, that
// * takes one more character. Each * restart moves forward, so the work is
// bounded by pattern length times name length, never exponential.
bool matchesPlain(std::string_view wildcard, std::string_view name) {
    std::size_t w = 0;
    std::size_t n = 0;
    std::size_t starAt = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (w < wildcard.size() && wildcard[w] == '*') {
            starAt = w++;
            starName = n;
        } else if (w < wildcard.size() && wildcard[w] == '?') {
            ++w;
            n += characterLength(name, n);
        } else if (w < wildcard.size() && ascii::upperCase(wildcard[w]) == ascii::upperCase(name[n])) {
            ++w;
            ++n;
        } else if (starAt != std::string_view::npos) {
            w = starAt + 1;
            starName += characterLength(name, starName);
            n = starName;
        } else {
            return false;
        }
    }
    while (w < wildcard.size() && wildcard[w] == '*') ++w;
    return w == wildcard.size();
}

}  // namespace

bool wildcardMatches(std::string_view wildcard, std::string_view name) {
    if (matchesPlain(wildcard, name)) return true;
    // "NAME.*" also stands for NAME without any extension, so *.* is every name.
    if (!wildcard.ends_with(".*") || name.find('.') != std::string_view::npos) return false;
    wildcard.remove_suffix(2);
    return matchesPlain(wildcard, name);
}

}  // namespace platform
