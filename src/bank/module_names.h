// How many modules a bank needs, and their names.
#pragma once

#include <cstddef>
#include <string_view>

#include "bank/xm_layout.h"
#include "krivelan.h"

namespace bank {

// At most 128 instruments to a module.
inline constexpr std::size_t modulesFor(std::size_t instruments) {
    return (instruments + xm::MAX_INSTRUMENTS - 1) / xm::MAX_INSTRUMENTS;
}

// Room for the name the user gave and a number of up to 20 digits behind a dash.
using ModuleName = FixedText<NAME_CAPACITY + 21>;

// Module index (from 0) of count: the name given when count is 1; else that
// name with a dash and index + 1 ahead of its extension, the part from its
// last dot on unless that dot is its first character (BANK.XM gives
// BANK-1.XM, BANK-2.XM, ...; BANK gives BANK-1).
ModuleName moduleName(std::string_view given, std::size_t index, std::size_t count);

}  // namespace bank
