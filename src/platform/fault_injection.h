// For tests only: reads and writes that fail from a chosen byte offset on,
// as a failing disk fails them. Each setting holds for every file until it
// is set again; by default nothing fails.
#pragma once

#include <cstdint>

namespace platform::faults {

// Reads of bytes at or beyond offset deliver nothing.
void failReadsFrom(std::uint64_t offset);
// A write that would take an output past offset bytes fails.
void failWritesFrom(std::uint64_t offset);
inline constexpr std::uint64_t NEVER = UINT64_MAX;

}  // namespace platform::faults
