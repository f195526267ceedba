// The file code that is the same on every system: the buffers between the
// pipeline and an input's source or an output's target.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/system_files.h"

namespace platform {
namespace {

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

// How many of count bytes from offset on the input holds. Nothing is asked
// for behind its end: such a read would cost a call that delivers nothing,
// and a refill there would drop what the buffer holds.
std::size_t heldFrom(const InputFile& file, std::uint64_t offset, std::size_t count) {
    if (offset >= file.length) return 0;
    return static_cast<std::size_t>(std::min<std::uint64_t>(count, file.length - offset));
}

// How many bytes from offset on the buffer holds.
std::size_t bufferedFrom(std::uint64_t offset) {
    if (offset < readAhead.start || offset - readAhead.start >= readAhead.length) return 0;
    return readAhead.length - static_cast<std::size_t>(offset - readAhead.start);
}

std::size_t copyReadAhead(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) {
    const std::size_t take = std::min(count, bufferedFrom(offset));
    if (take > 0) std::memcpy(buffer, readAhead.bytes.data() + (offset - readAhead.start), take);
    return take;
}

// The piece of the file that starts at offset, as long as the buffer or as
// the rest of the file.
void refillFrom(const InputFile& file, std::uint64_t offset) {
    readAhead.start = offset;
    readAhead.length =
        file.source->readAt(file, readAhead.bytes.data(), heldFrom(file, offset, READ_AHEAD_SIZE), offset);
}

void noteRead(std::uint64_t offset, std::size_t done) {
    readAhead.lastStart = offset;
    readAhead.lastEnd = offset + done;
}

// The piece of the file that ends at end, as long as the buffer or as the
// file up to there.
void refillEndingAt(const InputFile& file, std::uint64_t end) {
    readAhead.start = end > READ_AHEAD_SIZE ? end - READ_AHEAD_SIZE : 0;
    readAhead.length = file.source->readAt(file, readAhead.bytes.data(),
                                           static_cast<std::size_t>(end - readAhead.start), readAhead.start);
}

std::size_t readBuffered(const InputFile& file, std::uint8_t* buffer, std::size_t wanted) {
    if (readAhead.owner != &file) takeReadAhead(file);
    const std::uint64_t offset = file.position;
    const std::size_t count = heldFrom(file, offset, wanted);
    std::size_t done = copyReadAhead(offset, buffer, count);
    const bool backward = done == 0 && count > 0 && count < READ_AHEAD_SIZE && offset + count == readAhead.lastStart;
    if (backward) {
        refillEndingAt(file, offset + count);
        done = copyReadAhead(offset, buffer, count);
    }
    const bool sequential = done > 0 || offset == readAhead.lastEnd;
    while (sequential && done < count && count - done < READ_AHEAD_SIZE) {
        const std::uint64_t next = offset + done;
        refillFrom(file, next);
        const std::size_t copied = copyReadAhead(next, buffer + done, count - done);
        if (copied == 0) break;
        done += copied;
    }
    if (done < count) done += file.source->readAt(file, buffer + done, count - done, offset + done);
    noteRead(offset, done);
    return done;
}

// The stretch from offset on, refilled from there when the buffer holds
// less of it than wanted: a sequence of such reads costs one call per
// buffer, whatever stood in it before.
std::span<const std::uint8_t> readInPlace(const InputFile& file, std::size_t wanted) {
    if (readAhead.owner != &file) takeReadAhead(file);
    const std::uint64_t offset = file.position;
    if (bufferedFrom(offset) < wanted) refillFrom(file, offset);
    const std::size_t done = std::min(wanted, bufferedFrom(offset));
    noteRead(offset, done);
    if (done == 0) return {};
    return {readAhead.bytes.data() + (offset - readAhead.start), done};
}

// Output goes to its target in pieces of this buffer's size: a write call
// costs far more than copying a block into the buffer. One output is open at
// a time.
constexpr std::size_t WRITE_BEHIND_SIZE = files::WRITE_BEHIND_BYTES;
std::array<std::uint8_t, WRITE_BEHIND_SIZE> writeBehind;

// Hands what the write-behind buffer holds to the target; false when that
// fails.
bool flushPending(OutputFile& file) {
    const bool written = file.target->write(file, writeBehind.data(), file.pending);
    file.pending = 0;
    return written;
}

}  // namespace

const InputSource files::SYSTEM_INPUT = {files::readAt, files::closeHandle};

void files::resetInput(InputFile& file) {
    if (readAhead.owner == &file) readAhead.owner = nullptr;
    file = InputFile{};
}

void openInputFrom(InputFile& file, const InputSource& source, std::intptr_t handle, std::uint64_t length,
                   const FileIdentity& identity) {
    files::resetInput(file);
    file.source = &source;
    file.handle = handle;
    file.length = length;
    file.identity = identity;
}

void closeInput(InputFile& file) {
    if (file.source != nullptr) file.source->close(file);
    files::resetInput(file);
}

std::uint64_t inputLength(const InputFile& file) { return file.length; }

void seekInput(InputFile& file, std::uint64_t offset) { file.position = offset; }

std::size_t readInput(InputFile& file, void* buffer, std::size_t count) {
    const std::size_t done = file.source != nullptr ? readBuffered(file, static_cast<std::uint8_t*>(buffer), count) : 0;
    file.position += done;
    if (done < count && file.position < file.length) file.readFailed = true;
    return done;
}

std::span<const std::uint8_t> readInputInPlace(InputFile& file, std::size_t count) {
    if (file.source == nullptr) return {};
    const std::size_t wanted = heldFrom(file, file.position, std::min(count, READ_AHEAD_SIZE));
    const std::span<const std::uint8_t> bytes = readInPlace(file, wanted);
    file.position += bytes.size();
    if (bytes.size() < wanted) file.readFailed = true;
    return bytes;
}

// Bytes go to the target in pieces of the write-behind buffer's size. Each
// piece counts as written once it is in the buffer, so that the target
// always knows where a piece begins (written - pending). A failed or closed
// output holds nothing there, so its room is the whole buffer.
std::span<std::uint8_t> outputRoom(OutputFile& file) {
    return {writeBehind.data() + file.pending, WRITE_BEHIND_SIZE - file.pending};
}

void outputFilled(OutputFile& file, std::size_t count) {
    if (!file.open || file.failed) return;
    file.pending += count;
    file.written += count;
    if (file.pending == WRITE_BEHIND_SIZE && !flushPending(file)) file.failed = true;
}

void writeOutput(OutputFile& file, const void* bytes, std::size_t count) {
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    while (count > 0 && file.open && !file.failed) {
        const std::span<std::uint8_t> room = outputRoom(file);
        const std::size_t take = std::min(count, room.size());
        std::memcpy(room.data(), data, take);
        outputFilled(file, take);
        data += take;
        count -= take;
    }
}

bool createOutput(OutputFile& file, std::string_view finalName) {
    if (file.open) discardOutput(file);
    file.written = 0;
    file.pending = 0;
    file.failed = false;
    file.finalName.assign(finalName);
    file.open = finalName.size() < NAME_CAPACITY && file.target->create(file);
    return file.open;
}

bool commitOutput(OutputFile& file, const FileIdentity& input) {
    if (!file.open) return false;
    if (!file.failed && !flushPending(file)) file.failed = true;
    const bool placed = file.target->place(file, input);
    file.open = false;
    return placed;
}

void discardOutput(OutputFile& file) {
    if (!file.open) return;
    file.pending = 0;
    file.target->remove(file);
    file.open = false;
}

void removeStaleOutput(OutputFile& file, std::string_view finalName, const FileIdentity& input) {
    file.target->removeStale(file, finalName, input);
}

}  // namespace platform
