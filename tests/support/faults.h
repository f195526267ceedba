// Failing reads or writes for the length of a test scope.
#pragma once

#include <cstdint>

#include "platform/fault_injection.h"

template <void (*failFrom)(std::uint64_t)>
struct FaultsFrom {
    explicit FaultsFrom(std::uint64_t offset) { failFrom(offset); }
    ~FaultsFrom() { failFrom(platform::faults::NEVER); }
    FaultsFrom(const FaultsFrom&) = delete;
    FaultsFrom& operator=(const FaultsFrom&) = delete;
};

using ReadsFailFrom = FaultsFrom<platform::faults::failReadsFrom>;
using WritesFailFrom = FaultsFrom<platform::faults::failWritesFrom>;
