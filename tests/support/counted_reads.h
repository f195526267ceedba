// The reads an input hands to its source, counted: for a file on disk each is
// a system call. Wraps the file's own source on the platform's file seam, as
// FailingReads does, once the input is open; the wrapper must outlive it.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct CountedReads {
    platform::InputSource calls;  // first, so that file.source leads back here
    const platform::InputSource* wrapped;
    // Counted by reads of the input, which hold only the source as const.
    mutable unsigned reads = 0;
    mutable std::uint64_t bytesAsked = 0;
    mutable bool askedBehindTheEnd = false;  // a read asked for bytes behind the input's length

    explicit CountedReads(platform::InputFile& file);
    CountedReads(const CountedReads&) = delete;
    CountedReads& operator=(const CountedReads&) = delete;
};
