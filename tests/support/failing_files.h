// Reads and writes that fail from a chosen byte offset on, as a failing disk
// fails them, for any input or output: each wraps the file's own source or
// target on the platform's file seam and passes everything else through. An
// input is wrapped once it is open, an output before it is created; the
// wrapper must outlive the file's use.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// From now on, reads of the bytes at offset `from` and beyond deliver nothing.
struct FailingReads {
    platform::InputSource calls;  // first, so that file.source leads back here
    const platform::InputSource* wrapped;
    std::uint64_t failFrom;

    FailingReads(platform::InputFile& file, std::uint64_t from);
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;
};

// From now on, a write that would take the output past `from` bytes fails.
struct FailingWrites {
    platform::OutputTarget calls;  // first, so that file.target leads back here
    const platform::OutputTarget* wrapped;
    std::uint64_t failFrom;

    FailingWrites(platform::OutputFile& file, std::uint64_t from);
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;
};
