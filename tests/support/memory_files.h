// Inputs read from memory and outputs written to memory, on the platform's
// file seam: the pipeline reads and writes them through the same buffers and
// calls as the system's files, and no disk is touched.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/platform.h"

// Opens file on bytes, which must outlive it.
void openMemoryInput(platform::InputFile& file, std::span<const std::uint8_t> bytes);

// An output into sink, which must outlive it. Creating it empties the sink;
// the bytes written arrive as the output hands them on, all of them by the
// time it is committed. Discarding it, or removing a stale output through
// it, empties the sink too.
platform::OutputFile memoryOutput(std::vector<std::uint8_t>& sink);
