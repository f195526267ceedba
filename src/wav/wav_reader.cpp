#include "wav/wav_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <span>

#include "little_endian.h"

namespace {

// Why a file is refused, in the order the checks are made.
constexpr std::string_view WRONG_FILE_SIZE = "wrong filesize in header";
constexpr std::string_view ONLY_PCM = "only uncompressed WAV's supported";
constexpr std::string_view ONLY_8_OR_16_BITS = "only 8 and 16 bit-WAV's supported";
constexpr std::string_view ONLY_MONO = "only mono-WAV's supported";

// Header block: the RIFF header and the format chunk's id and size.
constexpr std::size_t HEADER_BLOCK_SIZE = 20;
constexpr std::size_t RIFF_TAG = 0;
constexpr std::size_t RIFF_SIZE = 4;
constexpr std::size_t WAVE_TAG = 8;
constexpr std::size_t FMT_TAG = 12;
constexpr std::size_t FMT_SIZE = 16;

// Format block: the first 16 bytes of the format chunk's body, always taken
// from this offset whatever the chunk's size says.
constexpr std::uint64_t FORMAT_BLOCK_OFFSET = 20;
constexpr std::size_t FORMAT_BLOCK_SIZE = 16;
constexpr std::size_t FORMAT_TAG = 0;
constexpr std::size_t CHANNELS = 2;
constexpr std::size_t SAMPLE_RATE = 4;
constexpr std::size_t BYTE_RATE = 8;
constexpr std::size_t BLOCK_ALIGN = 12;
constexpr std::size_t BITS_PER_SAMPLE = 14;

constexpr std::uint16_t FORMAT_PCM = 1;

// Chunk header: id, then the size of the body that follows it.
constexpr std::size_t CHUNK_HEADER_SIZE = 8;
constexpr std::size_t CHUNK_ID = 0;
constexpr std::size_t CHUNK_SIZE = 4;

using ChunkHeader = std::array<std::uint8_t, CHUNK_HEADER_SIZE>;

// Tags are four raw bytes, compared case-sensitively: "riff" or "DATA" are
// other tags.
bool hasTag(const std::uint8_t* bytes, const char (&tag)[5]) { return std::memcmp(bytes, tag, 4) == 0; }

// Reads block from offset; bytes the file does not deliver count as zero.
void readBlockAt(platform::InputFile& input, std::uint64_t offset, std::span<std::uint8_t> block) {
    std::fill(block.begin(), block.end(), std::uint8_t{0});
    platform::seekInput(input, offset);
    platform::readInput(input, block.data(), block.size());
}

// A stretch of the file held in the block buffer. A walk over many small
// chunks (a file of zeros steps 8 bytes at a time) then costs one read per
// buffer instead of one per chunk header.
struct ChunkWindow {
    std::uint64_t start = 0;
    std::size_t filled = 0;  // bytes the last read delivered
};

ChunkHeader chunkHeaderAt(platform::InputFile& input, ChunkWindow& window, std::uint64_t position) {
    auto& buffer = blockBuffer();
    if (position < window.start || position - window.start + CHUNK_HEADER_SIZE > window.filled) {
        platform::seekInput(input, position);
        window.start = position;
        window.filled = platform::readInput(input, buffer.data(), buffer.size());
    }
    // Within the window, which is one block buffer long.
    const auto offset = static_cast<std::size_t>(position - window.start);
    ChunkHeader header{};
    for (std::size_t i = 0; i < CHUNK_HEADER_SIZE && offset + i < window.filled; ++i) {
        header[i] = buffer[offset + i];
    }
    return header;
}

// The offset behind a chunk body of the given size. RIFF puts a pad byte
// behind an odd-sized body, but some writers leave it out.
std::uint64_t behindBody(std::uint64_t bodyStart, std::uint32_t size, bool padded) {
    return bodyStart + size + (padded ? (size & 1u) : 0u);
}

// One walk over the chunks behind the format chunk, up to end. The first
// header is read even when it starts at or beyond end. Positions are 64-bit
// and grow by at least 8 bytes a step, so the walk ends for every input.
// Sets dataStart and dataSize when it finds "data".
bool walkToDataChunk(ConversionJob& job, platform::InputFile& input, ChunkWindow& window, std::uint64_t end,
                     bool padded) {
    std::uint64_t position = behindBody(FORMAT_BLOCK_OFFSET, job.wav.fmtSize, padded);
    do {
        const ChunkHeader header = chunkHeaderAt(input, window, position);
        const std::uint32_t size = loadU32(&header[CHUNK_SIZE]);
        if (hasTag(&header[CHUNK_ID], "data")) {
            const std::uint64_t dataStart = position + CHUNK_HEADER_SIZE;
            const std::uint64_t length = platform::inputLength(input);
            const std::uint64_t held = length > dataStart ? length - dataStart : 0;
            job.wav.dataStart = dataStart;
            job.wav.dataSize = static_cast<std::int64_t>(std::min<std::uint64_t>(size, held));
            return true;
        }
        position = behindBody(position + CHUNK_HEADER_SIZE, size, padded);
    } while (position < end);
    return false;
}

}  // namespace

WavCheck checkRiffTags(ConversionJob& job, platform::InputFile& input) {
    std::array<std::uint8_t, HEADER_BLOCK_SIZE> block;
    readBlockAt(input, 0, block);
    if (!hasTag(&block[RIFF_TAG], "RIFF") || !hasTag(&block[WAVE_TAG], "WAVE") ||
        !hasTag(&block[FMT_TAG], "fmt ")) {
        return WavCheck::NotWave;
    }
    job.wav.riffSize = static_cast<std::int32_t>(loadU32(&block[RIFF_SIZE]));
    job.wav.fmtSize = loadU32(&block[FMT_SIZE]);
    return WavCheck::Accepted;
}

WavCheck readWavHeader(ConversionJob& job, platform::InputFile& input) {
    for (auto step : {checkFileLength, checkFormat, findDataChunk}) {
        const WavCheck outcome = step(job, input);
        if (outcome != WavCheck::Accepted) return outcome;
    }
    return WavCheck::Accepted;
}

WavCheck checkFileLength(ConversionJob& job, platform::InputFile& input) {
    const std::uint32_t expectedLength = static_cast<std::uint32_t>(job.wav.riffSize) + 8u;
    if (platform::inputLength(input) != expectedLength) {
        job.errorMessage = WRONG_FILE_SIZE;
        return WavCheck::Rejected;
    }
    return WavCheck::Accepted;
}

WavCheck checkFormat(ConversionJob& job, platform::InputFile& input) {
    std::array<std::uint8_t, FORMAT_BLOCK_SIZE> block;
    readBlockAt(input, FORMAT_BLOCK_OFFSET, block);
    WavInfo& wav = job.wav;
    wav.formatTag = loadU16(&block[FORMAT_TAG]);
    wav.channels = loadU16(&block[CHANNELS]);
    wav.sampleRate = static_cast<std::int32_t>(loadU32(&block[SAMPLE_RATE]));
    wav.byteRate = loadU32(&block[BYTE_RATE]);
    wav.blockAlign = loadU16(&block[BLOCK_ALIGN]);
    wav.bitsPerSample = loadU16(&block[BITS_PER_SAMPLE]);

    // Every check runs; the message of the last one that fails remains.
    bool accepted = true;
    const auto refuse = [&](std::string_view message) {
        job.errorMessage = message;
        accepted = false;
    };
    if (wav.formatTag != FORMAT_PCM) refuse(ONLY_PCM);
    if (wav.bitsPerSample != 8 && wav.bitsPerSample != 16) refuse(ONLY_8_OR_16_BITS);
    if (wav.channels != 1) refuse(ONLY_MONO);
    return accepted ? WavCheck::Accepted : WavCheck::Rejected;
}

bool locateDataChunk(ConversionJob& job, platform::InputFile& input, std::uint64_t end) {
    ChunkWindow window;
    // Files from writers that leave out the pad byte need the second walk.
    return walkToDataChunk(job, input, window, end, true) || walkToDataChunk(job, input, window, end, false);
}

WavCheck findDataChunk(ConversionJob& job, platform::InputFile& input) {
    if (locateDataChunk(job, input, static_cast<std::uint32_t>(job.wav.riffSize))) return WavCheck::Accepted;
    job.errorMessage = NO_DATA_CHUNK;
    return WavCheck::Rejected;
}
