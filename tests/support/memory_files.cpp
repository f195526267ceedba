/*
 * Backs a file with memory by storing an address in its handle: the first byte for an input, the
 * vector object itself for an output. The two function tables cast that handle back on each call,
 * so nothing here owns or frees memory.
 */
#include "support/memory_files.h"

#include <algorithm>
#include <cstring>

namespace {

const std::uint8_t* bytesOf(const platform::InputFile& file) {
    return reinterpret_cast<const std::uint8_t*>(file.handle);
}

std::size_t readMemory(const platform::InputFile& file, std::uint8_t* buffer, std::size_t count,
                       std::uint64_t offset) {
    // Reading at or past the end gives 0, and keeps the subtraction below from wrapping. With
    // length 10, 4 bytes asked for at offset 8 give 2.
    if (offset >= file.length) return 0;
    const auto done = static_cast<std::size_t>(std::min<std::uint64_t>(count, file.length - offset));
    std::memcpy(buffer, bytesOf(file) + offset, done);
    return done;
}

void closeMemory(const platform::InputFile&) {}

const platform::InputSource MEMORY_SOURCE = {readMemory, closeMemory};

// The handle names the vector, not its storage, so it stays good when an insert reallocates.
std::vector<std::uint8_t>& sinkOf(const platform::OutputFile& file) {
    return *reinterpret_cast<std::vector<std::uint8_t>*>(file.handle);
}

bool createSink(platform::OutputFile& file) {
    sinkOf(file).clear();
    return true;
}

bool writeSink(const platform::OutputFile& file, const std::uint8_t* bytes, std::size_t count) {
    sinkOf(file).insert(sinkOf(file).end(), bytes, bytes + count);
    return true;
}

// The bytes are already in the sink, so placing moves nothing and just reports whether the output
// has failed before.
bool placeSink(platform::OutputFile& file, const platform::FileIdentity&) { return !file.failed; }

void emptySink(platform::OutputFile& file) { sinkOf(file).clear(); }

void removeStaleSink(const platform::OutputFile& file, std::string_view, const platform::FileIdentity&) {
    sinkOf(file).clear();
}

const platform::OutputTarget MEMORY_TARGET = {createSink, writeSink, placeSink, emptySink, removeStaleSink};

}  // namespace

void openMemoryInput(platform::InputFile& file, std::span<const std::uint8_t> bytes) {
    platform::openInputFrom(file, MEMORY_SOURCE, reinterpret_cast<std::intptr_t>(bytes.data()), bytes.size());
}

platform::OutputFile memoryOutput(std::vector<std::uint8_t>& sink) {
    platform::OutputFile file;
    file.target = &MEMORY_TARGET;
    file.handle = reinterpret_cast<std::intptr_t>(&sink);
    return file;
}
