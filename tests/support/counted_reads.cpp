/*
 * Puts a counting source in front of an open input's own, tallying what each read asks for before
 * passing it on unchanged.
 */
#include "support/counted_reads.h"

#include <type_traits>

namespace {

static_assert(std::is_standard_layout_v<CountedReads>);

const CountedReads& countsOf(const platform::InputFile& file) {
    return *reinterpret_cast<const CountedReads*>(file.source);
}

std::size_t countedRead(const platform::InputFile& file, std::uint8_t* buffer, std::size_t count,
                        std::uint64_t offset) {
    const CountedReads& counts = countsOf(file);
    ++counts.reads;
    counts.bytesAsked += count;
    // Comparing with the length left avoids overflow in offset + count: at length 100, 10 bytes
    // from 95 exceed the 5 left.
    if (count > 0 && (offset >= file.length || count > file.length - offset)) counts.askedBehindTheEnd = true;
    return counts.wrapped->readAt(file, buffer, count, offset);
}

void closeWrapped(const platform::InputFile& file) { countsOf(file).wrapped->close(file); }

}  // namespace

CountedReads::CountedReads(platform::InputFile& file) : calls{countedRead, closeWrapped}, wrapped(file.source) {
    file.source = &calls;
}
