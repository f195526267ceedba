/*
 * Slips a table of functions between a file and its own source or target. A constructor saves the
 * table the file had and points the file at its own; the functions here find the wrapper again
 * through that pointer and forward to the saved table. Reads and writes check the byte limit
 * first, the other calls go straight on.
 */
#include "support/failing_files.h"

#include <algorithm>
#include <type_traits>

namespace {

// The casts below turn a pointer to calls into one to the whole wrapper, which holds just for a
// standard-layout struct's first member.
static_assert(std::is_standard_layout_v<FailingReads> && std::is_standard_layout_v<FailingWrites>);

const FailingReads& readsOf(const platform::InputFile& file) {
    return *reinterpret_cast<const FailingReads*>(file.source);
}

const FailingWrites& writesOf(const platform::OutputFile& file) {
    return *reinterpret_cast<const FailingWrites*>(file.target);
}

std::size_t readUntilFailure(const platform::InputFile& file, std::uint8_t* buffer, std::size_t count,
                             std::uint64_t offset) {
    const FailingReads& reads = readsOf(file);
    if (offset >= reads.failFrom) return 0;
    // With failFrom 100, a read of 20 bytes at 90 is cut to 10, and one at 100 delivers 0.
    const auto allowed = static_cast<std::size_t>(std::min<std::uint64_t>(count, reads.failFrom - offset));
    return reads.wrapped->readAt(file, buffer, allowed, offset);
}

void closeWrapped(const platform::InputFile& file) { readsOf(file).wrapped->close(file); }

bool createWrapped(platform::OutputFile& file) { return writesOf(file).wrapped->create(file); }

bool writeUntilFailure(const platform::OutputFile& file, const std::uint8_t* bytes, std::size_t count) {
    const FailingWrites& writes = writesOf(file);
    const std::uint64_t at = file.written - file.pending;
    // Testing count first keeps the subtraction from wrapping. With failFrom 100 and at 90, 10
    // bytes pass; 11 are refused whole, none written.
    if (count > writes.failFrom || at > writes.failFrom - count) return false;
    return writes.wrapped->write(file, bytes, count);
}

bool placeWrapped(platform::OutputFile& file, const platform::FileIdentity& input) {
    return writesOf(file).wrapped->place(file, input);
}

void removeWrapped(platform::OutputFile& file) { writesOf(file).wrapped->remove(file); }

void removeStaleWrapped(const platform::OutputFile& file, std::string_view name, const platform::FileIdentity& input) {
    writesOf(file).wrapped->removeStale(file, name, input);
}

}  // namespace

// wrapped must take file.source before the body replaces it, or reads would forward to themselves
// without end.
FailingReads::FailingReads(platform::InputFile& file, std::uint64_t from)
    : calls{readUntilFailure, closeWrapped}, wrapped(file.source), failFrom(from) {
    file.source = &calls;
}

FailingWrites::FailingWrites(platform::OutputFile& file, std::uint64_t from)
    : calls{createWrapped, writeUntilFailure, placeWrapped, removeWrapped, removeStaleWrapped},
      wrapped(file.target),
      failFrom(from) {
    file.target = &calls;
}
