// The file code that is the same on every system: memory inputs and sinks,
// fault injection, and the buffers between the pipeline and real files.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/fault_injection.h"
#include "platform/system_files.h"

namespace platform {
namespace {

// Where tests make reads or writes fail; never, in a normal run.
std::uint64_t readFaultFrom = faults::NEVER;
std::uint64_t writeFaultFrom = faults::NEVER;

// Reads that go on where the last one ended are served from a read-ahead
// buffer filled in large pieces; so are reads that end where the last one
// began (blocks taken backwards), from a piece that ends with them. Other
// reads (single frames) go to the file directly. One input owns the buffer
// at a time.
constexpr std::size_t READ_AHEAD_SIZE = files::READ_AHEAD_BYTES;

struct ReadAhead {
    const InputFile* owner = nullptr;
    std::uint64_t start = 0;
    std::size_t length = 0;
    std::uint64_t lastStart = 0;
    std::uint64_t lastEnd = 0;
    std::array<std::uint8_t, READ_AHEAD_SIZE> bytes;
};
ReadAhead readAhead;

void takeReadAhead(const InputFile& file) {
    readAhead.owner = &file;
    readAhead.start = 0;
    readAhead.length = 0;
    readAhead.lastStart = 0;
    readAhead.lastEnd = 0;
}

// The bytes of a read at position that fault injection lets through.
std::size_t allowedCount(const InputFile& file, std::size_t count) {
    if (file.position >= readFaultFrom) return 0;
    return static_cast<std::size_t>(std::min<std::uint64_t>(count, readFaultFrom - file.position));
}

std::size_t copyReadAhead(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) {
    if (offset < readAhead.start || offset - readAhead.start >= readAhead.length) return 0;
    const std::size_t from = static_cast<std::size_t>(offset - readAhead.start);
    const std::size_t take = std::min(count, readAhead.length - from);
    std::memcpy(buffer, readAhead.bytes.data() + from, take);
    return take;
}

// The piece of the file that ends at end, as long as the buffer or as the
// file up to there.
void refillEndingAt(const InputFile& file, std::uint64_t end) {
    readAhead.start = end > READ_AHEAD_SIZE ? end - READ_AHEAD_SIZE : 0;
    readAhead.length = files::readAt(file, readAhead.bytes.data(), static_cast<std::size_t>(end - readAhead.start),
                                     readAhead.start);
}

// count is already cut to what fault injection lets through, and so is
// every refill of the read-ahead buffer.
std::size_t readDisk(const InputFile& file, std::uint8_t* buffer, std::size_t count) {
    if (readAhead.owner != &file) takeReadAhead(file);
    const std::uint64_t offset = file.position;
    std::size_t done = copyReadAhead(offset, buffer, count);
    const bool backward = done == 0 && count > 0 && count < READ_AHEAD_SIZE && offset + count == readAhead.lastStart;
    if (backward) {
        refillEndingAt(file, offset + count);
        done = copyReadAhead(offset, buffer, count);
    }
    const bool sequential = done > 0 || offset == readAhead.lastEnd;
    while (sequential && done < count && count - done < READ_AHEAD_SIZE) {
        const std::uint64_t next = offset + done;
        const std::size_t refill = static_cast<std::size_t>(std::min<std::uint64_t>(
            READ_AHEAD_SIZE, next < readFaultFrom ? readFaultFrom - next : 0));
        readAhead.start = next;
        readAhead.length = files::readAt(file, readAhead.bytes.data(), refill, next);
        const std::size_t copied = copyReadAhead(next, buffer + done, count - done);
        if (copied == 0) break;
        done += copied;
    }
    if (done < count) done += files::readAt(file, buffer + done, count - done, offset + done);
    readAhead.lastStart = offset;
    readAhead.lastEnd = offset + done;
    return done;
}

std::size_t readMemory(const InputFile& file, std::uint8_t* buffer, std::size_t count) {
    if (file.position >= file.memory.size()) return 0;
    const std::size_t done =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, file.memory.size() - file.position));
    std::memcpy(buffer, file.memory.data() + file.position, done);
    return done;
}

// Output goes to disk in pieces of this buffer's size: a write call costs far
// more than copying a block into the buffer. One output is open at a time.
constexpr std::size_t WRITE_BEHIND_SIZE = files::WRITE_BEHIND_BYTES;
std::array<std::uint8_t, WRITE_BEHIND_SIZE> writeBehind;

bool writeBuffered(OutputFile& file, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const std::size_t take = std::min(count, WRITE_BEHIND_SIZE - file.pending);
        std::memcpy(writeBehind.data() + file.pending, bytes, take);
        file.pending += take;
        bytes += take;
        count -= take;
        if (file.pending == WRITE_BEHIND_SIZE && !files::flushPending(file)) return false;
    }
    return true;
}

}  // namespace

void faults::failReadsFrom(std::uint64_t offset) { readFaultFrom = offset; }
void faults::failWritesFrom(std::uint64_t offset) { writeFaultFrom = offset; }

namespace files {

void resetInput(InputFile& file) {
    if (readAhead.owner == &file) readAhead.owner = nullptr;
    file = InputFile{};
}

bool flushPending(OutputFile& file) {
    const bool written = writeAll(file, writeBehind.data(), file.pending);
    file.pending = 0;
    return written;
}

}  // namespace files

InputFile memoryInput(std::span<const std::uint8_t> bytes) {
    InputFile file;
    file.memory = bytes;
    file.inMemory = true;
    file.length = bytes.size();
    return file;
}

std::uint64_t inputLength(const InputFile& file) { return file.length; }

void seekInput(InputFile& file, std::uint64_t offset) { file.position = offset; }

std::size_t readInput(InputFile& file, void* buffer, std::size_t count) {
    const std::size_t allowed = allowedCount(file, count);
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    if (file.inMemory) {
        done = readMemory(file, bytes, allowed);
    } else if (file.handle >= 0) {
        done = readDisk(file, bytes, allowed);
    }
    file.position += done;
    if (done < count && file.position < file.length) file.readFailed = true;
    return done;
}

OutputFile memoryOutput(std::vector<std::uint8_t>& sink) {
    OutputFile file;
    file.memory = &sink;
    return file;
}

void writeOutput(OutputFile& file, const void* bytes, std::size_t count) {
    if (!file.open || file.failed) return;
    if (count > writeFaultFrom || file.written > writeFaultFrom - count) {
        file.failed = true;
        return;
    }
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    if (file.memory != nullptr) {
        file.memory->insert(file.memory->end(), data, data + count);
    } else if (!writeBuffered(file, data, count)) {
        file.failed = true;
        return;
    }
    file.written += count;
}

// The steps of an output that are the same everywhere: memory sinks, the
// write-behind buffer and the order of the steps; each system's layer does
// what touches the disk.
bool createOutput(OutputFile& file, std::string_view finalName) {
    if (file.open) discardOutput(file);
    file.written = 0;
    file.pending = 0;
    file.failed = false;
    file.finalName.assign(finalName);
    if (file.memory != nullptr) {
        file.memory->clear();
        file.open = true;
        return true;
    }
    file.open = finalName.size() < NAME_CAPACITY && files::openTemporary(file);
    return file.open;
}

bool commitOutput(OutputFile& file, const FileIdentity& input) {
    if (!file.open) return false;
    if (file.memory != nullptr) {
        file.open = false;
        return !file.failed;
    }
    if (!file.failed && !files::flushPending(file)) file.failed = true;
    return files::placeTemporary(file, input);
}

void discardOutput(OutputFile& file) {
    if (!file.open) return;
    if (file.memory != nullptr) {
        file.memory->clear();
        file.open = false;
        return;
    }
    file.pending = 0;
    files::removeTemporary(file);
}

void removeStaleOutput(OutputFile& file, std::string_view finalName, const FileIdentity& input) {
    if (file.memory != nullptr) {
        file.memory->clear();
        return;
    }
    files::removeStaleFile(finalName, input);
}

}  // namespace platform
