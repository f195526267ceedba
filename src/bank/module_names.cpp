/*
 * Splits the given name at its extension and rejoins the pieces around a one-based number, unless
 * a single module keeps the name as given.
 */
#include "bank/module_names.h"

#include <string>

namespace bank {

ModuleName moduleName(std::string_view given, std::size_t index, std::size_t count) {
    ModuleName name;
    if (count == 1) {
        name.assign(given);
        return name;
    }
    const std::size_t dot = given.rfind('.');
    // A leading dot starts no extension: .XM gives .XM-1, not -1.XM.
    const std::size_t stemEnd = dot == std::string_view::npos || dot == 0 ? given.size() : dot;
    const std::string numbered =
        std::string(given.substr(0, stemEnd)) + "-" + std::to_string(index + 1) + std::string(given.substr(stemEnd));
    name.assign(numbered);
    return name;
}

}  // namespace bank
