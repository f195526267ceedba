#include "prepare/converter_copy.h"

#include <algorithm>
#include <cstring>

#include "little_endian.h"
#include "platform/system_files.h"
#include "prepare/sample_decoding.h"

namespace prepare {
namespace {

// The file's frames are read through this buffer: as much at a time as the
// system's reads take best, and at least one frame of the widest kind
// (65535 channels of 64-bit samples).
constexpr std::size_t FRAME_BYTES_MAX = 65535 * 8;
constexpr std::size_t RAW_BYTES = std::max(platform::files::READ_AHEAD_BYTES, FRAME_BYTES_MAX);
std::array<std::uint8_t, RAW_BYTES> rawFrames;

std::uint64_t padOf(std::uint64_t dataBytes) { return dataBytes & 1u; }

std::uint64_t copyLength(const ConverterCopy& copy) {
    return COPY_HEADER_SIZE + copy.dataBytes + padOf(copy.dataBytes);
}

void storeTag(std::uint8_t* at, const char (&tag)[5]) { std::memcpy(at, tag, 4); }

// The header of a mono PCM file whose RIFF size counts the pad byte behind
// odd data, as the converter requires.
void buildHeader(ConverterCopy& copy) {
    std::uint8_t* header = copy.header.data();
    const std::uint32_t width = copySampleBytes(copy.format);
    const auto dataBytes = static_cast<std::uint32_t>(copy.dataBytes);
    storeTag(header, "RIFF");
    storeU32(header + 4, static_cast<std::uint32_t>(copyLength(copy) - 8));
    storeTag(header + 8, "WAVE");
    storeTag(header + 12, "fmt ");
    storeU32(header + 16, 16);
    storeU16(header + 20, 1);
    storeU16(header + 22, 1);
    storeU32(header + 24, copy.format.sampleRate);
    storeU32(header + 28, copy.format.sampleRate * width);
    storeU16(header + 32, static_cast<std::uint16_t>(width));
    storeU16(header + 34, static_cast<std::uint16_t>(8 * width));
    storeTag(header + 36, "data");
    storeU32(header + 40, dataBytes);
}

// Decodes the copy's samples from first on into out, count of them; returns
// how many were decoded, fewer only where a read of the file failed.
std::uint64_t decodeSamples(const ConverterCopy& copy, std::uint64_t first, std::uint64_t count, std::uint8_t* out) {
    const platform::InputFile& file = *copy.file;
    const std::uint64_t bytesPerFrame = frameBytes(copy.format);
    // As few reads as the raw buffer allows, all of about one size: a read of
    // a few frames behind large ones would cost a system as much as one more
    // large read (a browser's read-ahead takes pieces by size).
    const std::uint64_t framesFitting = RAW_BYTES / bytesPerFrame;
    const std::uint64_t reads = (count + framesFitting - 1) / framesFitting;
    const std::uint64_t framesPerRead = reads > 0 ? (count + reads - 1) / reads : 0;
    const std::uint32_t width = copySampleBytes(copy.format);
    std::uint64_t done = 0;
    while (done < count) {
        const std::uint64_t frames = std::min(framesPerRead, count - done);
        // Within the raw buffer: at most framesPerRead frames.
        const auto wanted = static_cast<std::size_t>(frames * bytesPerFrame);
        const std::uint64_t offset = copy.format.dataStart + (first + done) * bytesPerFrame;
        const std::size_t got = file.source->readAt(file, rawFrames.data(), wanted, offset);
        const std::uint64_t whole = got / bytesPerFrame;
        decodeFrames(copy.format, rawFrames.data(), static_cast<std::size_t>(whole), out + done * width);
        done += whole;
        if (whole < frames) break;
    }
    return done;
}

// Up to count bytes of the copy's data from byte `at` on; a sample that the
// read's start or end cuts is decoded whole and the part asked for copied.
std::size_t readData(const ConverterCopy& copy, std::uint8_t* buffer, std::size_t count, std::uint64_t at) {
    const std::uint32_t width = copySampleBytes(copy.format);
    std::size_t done = 0;
    while (done < count && at + done < copy.dataBytes) {
        const std::uint64_t position = at + done;
        const std::uint64_t sample = position / width;
        const auto into = static_cast<std::size_t>(position % width);
        if (into != 0 || count - done < width) {
            std::uint8_t one[2];
            if (decodeSamples(copy, sample, 1, one) != 1) break;
            const std::size_t part = std::min<std::size_t>(width - into, count - done);
            std::memcpy(buffer + done, one + into, part);
            done += part;
            continue;
        }
        const std::uint64_t samples = std::min<std::uint64_t>((count - done) / width, copy.dataBytes / width - sample);
        const std::uint64_t decoded = decodeSamples(copy, sample, samples, buffer + done);
        done += static_cast<std::size_t>(decoded * width);
        if (decoded < samples) break;
    }
    return done;
}

std::size_t readCopy(const platform::InputFile& input, std::uint8_t* buffer, std::size_t count, std::uint64_t offset) {
    const auto& copy = *reinterpret_cast<const ConverterCopy*>(input.handle);
    std::size_t done = 0;
    if (offset < COPY_HEADER_SIZE) {
        done = std::min<std::size_t>(count, static_cast<std::size_t>(COPY_HEADER_SIZE - offset));
        std::memcpy(buffer, copy.header.data() + offset, done);
    }
    const std::uint64_t dataEnd = COPY_HEADER_SIZE + copy.dataBytes;
    if (done < count && offset + done < dataEnd) {
        const std::size_t wanted = count - done;
        const std::size_t got = readData(copy, buffer + done, wanted, offset + done - COPY_HEADER_SIZE);
        done += got;
        if (got < wanted && offset + done < dataEnd) return done;
    }
    // The pad byte behind odd data.
    if (done < count && offset + done < copyLength(copy)) buffer[done++] = 0;
    return done;
}

// The file the copy reads from is closed by whoever opened it.
void closeCopy(const platform::InputFile&) {}

const platform::InputSource COPY_SOURCE = {readCopy, closeCopy};

}  // namespace

bool copyFits(const SourceFormat& format) {
    const std::uint64_t dataBytes = format.frames * copySampleBytes(format);
    return dataBytes <= UINT32_MAX - COPY_HEADER_SIZE - padOf(dataBytes);
}

void openConverterCopy(ConverterCopy& state, platform::InputFile& file, const SourceFormat& format,
                       platform::InputFile& input) {
    state.file = &file;
    state.format = format;
    state.dataBytes = format.frames * copySampleBytes(format);
    buildHeader(state);
    platform::openInputFrom(input, COPY_SOURCE, reinterpret_cast<std::intptr_t>(&state), copyLength(state),
                            file.identity);
}

}  // namespace prepare
