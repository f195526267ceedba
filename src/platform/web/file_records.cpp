// Each finished file's record, to the page's results list beside the console,
// with the changed copy a file was converted from, which its entry draws and
// may play. The record crosses as one block of fixed fields in the
// program's memory, which the host reads with decodeFileRecord
// (worker/file_record.js) while the call lasts.
#include <array>
#include <cstdint>

#include "little_endian.h"
#include "platform/platform.h"
#include "platform/web/host.h"
#include "platform/web/layer.h"

namespace platform::web {
namespace {

// Where each field stands in the block, little-endian; a text is its
// address and its length in bytes, each 32 bits; a count of bytes 64 bits.
constexpr std::size_t WAV_NAME = 0;
constexpr std::size_t XI_NAME = 8;
constexpr std::size_t OUTCOME = 16;
constexpr std::size_t MESSAGE = 24;
constexpr std::size_t CHANGE = 32;
constexpr std::size_t STORED_LOOP = 40;
constexpr std::size_t DATA_START = 48;
constexpr std::size_t DATA_SIZE = 56;
constexpr std::size_t SAMPLE_RATE = 64;
constexpr std::size_t CUT_SAMPLES = 68;
constexpr std::size_t LOOP_START = 72;
constexpr std::size_t LOOP_END = 76;
constexpr std::size_t BITS = 80;
constexpr std::size_t COPIED = 82;
constexpr std::size_t RECORD_BYTES = 84;

void storeText(std::uint8_t* at, std::string_view text) {
    storeU32(at, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(text.data())));
    storeU32(at + 4, static_cast<std::uint32_t>(text.size()));
}

void storeU64(std::uint8_t* at, std::uint64_t value) {
    storeU32(at, static_cast<std::uint32_t>(value));
    storeU32(at + 4, static_cast<std::uint32_t>(value >> 32));
}

// The copy read again from its start, through the run's one block buffer:
// the host keeps its bytes, not the converter.
void handOverCopy(InputFile& copy) {
    auto& buffer = blockBuffer();
    seekInput(copy, 0);
    for (;;) {
        const std::size_t got = readInput(copy, buffer.data(), buffer.size());
        if (got > 0) hostCopyPiece(buffer.data(), static_cast<int>(got));
        if (got < buffer.size()) return;
    }
}

void fileFinished(void*, const FileRecord& record) {
    if (record.copy != nullptr) handOverCopy(*record.copy);
    std::array<std::uint8_t, RECORD_BYTES> block{};
    std::uint8_t* const at = block.data();
    storeText(at + WAV_NAME, record.wavName);
    storeText(at + XI_NAME, record.xiName);
    storeText(at + OUTCOME, outcomeName(record.outcome));
    storeText(at + MESSAGE, record.message);
    storeText(at + CHANGE, record.change);
    storeText(at + STORED_LOOP, loopKindName(record.storedLoop.kind));
    storeU64(at + DATA_START, record.dataStart);
    storeU64(at + DATA_SIZE, record.dataSize);
    storeU32(at + SAMPLE_RATE, static_cast<std::uint32_t>(record.sampleRate));
    storeU32(at + CUT_SAMPLES, record.cutSamples);
    storeU32(at + LOOP_START, record.storedLoop.start);
    storeU32(at + LOOP_END, record.storedLoop.end);
    storeU16(at + BITS, record.bits);
    at[COPIED] = record.copy != nullptr ? 1 : 0;
    hostFileFinished(at);
}

}  // namespace

const FileSink PAGE_RESULTS = {fileFinished, nullptr};

}  // namespace platform::web
