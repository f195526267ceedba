// Outputs never replace the run's own inputs: a file that stands under an
// output's name and is one of them is left where it is.
#pragma once

#include <algorithm>
#include <iterator>
#include <string_view>

#include "platform/platform.h"

// Whether both name the same file, as far as the system tells.
inline bool sameFile(const platform::FileIdentity& a, const platform::FileIdentity& b) {
    return a.known && b.known && a.device == b.device && a.index == b.index;
}

// What stands under name in the current directory when it is one of the
// inputs (identityOf gives an input's identity), for commitOutput and
// removeStaleOutput to keep; an unknown identity otherwise.
template <typename Inputs, typename IdentityOf>
platform::FileIdentity inputUnder(std::string_view name, const Inputs& inputs, IdentityOf identityOf) {
    platform::InputFile existing;
    platform::openInput(existing, {}, name);
    const platform::FileIdentity identity = existing.identity;
    platform::closeInput(existing);
    const bool isInput = std::any_of(std::begin(inputs), std::end(inputs),
                                     [&](const auto& input) { return sameFile(identityOf(input), identity); });
    return isInput ? identity : platform::FileIdentity{};
}
