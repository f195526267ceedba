/*
 * Recognizes an AIFF or AIFC file by its first 12 bytes and fills a SourceFormat from its common
 * and sound data chunks, which the converter's copy is later decoded by. The steps build on each
 * other: readCommon settles the channels and the sample width, placeFrames needs both to count
 * whole frames, and copyFits judges the count that placeFrames leaves. Each path that ends in
 * Undecodable sets the refusal text first.
 */
#include "prepare/aiff_source.h"

#include <array>
#include <cmath>
#include <cstring>

#include "big_endian.h"
#include "prepare/chunk_walk.h"
#include "prepare/converter_copy.h"
#include "prepare/sample_decoding.h"

namespace prepare {
namespace {

// The chunks start behind the form's tag, its size and its type, 4 bytes each.
constexpr std::uint64_t FIRST_CHUNK = 12;

// The common chunk's fields, from its body's start.
constexpr std::size_t COMM_CHANNELS = 0;
constexpr std::size_t COMM_FRAMES = 2;
constexpr std::size_t COMM_SAMPLE_SIZE = 6;
constexpr std::size_t COMM_SAMPLE_RATE = 8;
constexpr std::size_t COMM_COMPRESSION = 18;
constexpr std::size_t COMM_BYTES = 22;

// The sound data chunk's body: an offset to the first frame and a block size.
constexpr std::size_t SSND_HEADER_SIZE = 8;

bool hasTag(const std::uint8_t* bytes, const char (&tag)[5]) { return std::memcmp(bytes, tag, 4) == 0; }

struct Compression {
    char type[5];
    Encoding encoding;
    bool bigEndian;
    std::uint16_t sampleBytes;  // 0: from the sample size
};
// The first entry must stay the big-endian PCM one with sample bytes 0: readCommon takes it by its
// index for a plain AIFF file, which names no compression.
constexpr Compression COMPRESSIONS[] = {
    {"NONE", Encoding::Pcm, true, 0},    {"twos", Encoding::Pcm, true, 0},    {"sowt", Encoding::Pcm, false, 0},
    {"in24", Encoding::Pcm, true, 3},    {"in32", Encoding::Pcm, true, 4},    {"fl32", Encoding::Float, true, 4},
    {"FL32", Encoding::Float, true, 4},  {"fl64", Encoding::Float, true, 8},  {"FL64", Encoding::Float, true, 8},
    {"alaw", Encoding::ALaw, true, 1},   {"ALAW", Encoding::ALaw, true, 1},   {"ulaw", Encoding::MuLaw, true, 1},
    {"ULAW", Encoding::MuLaw, true, 1},
};

const Compression* compressionOf(const std::uint8_t* type) {
    for (const Compression& known : COMPRESSIONS) {
        if (std::memcmp(type, known.type, 4) == 0) return &known;
    }
    return nullptr;
}

// "AIFC compression 'ima4' cannot be decoded", its bytes shown as printable
// characters.
void refuseCompression(RefusalText& refusal, const std::uint8_t* type) {
    refusal.assign("AIFC compression '");
    for (std::size_t i = 0; i < 4; ++i) {
        const char shown[1] = {type[i] >= 0x20 && type[i] < 0x7F ? static_cast<char>(type[i]) : '?'};
        refusal.append({shown, 1});
    }
    refusal.append("' cannot be decoded");
}

// The sample format from the common chunk; false with the refusal set.
bool readCommon(platform::InputFile& input, const FoundChunk& common, SourceFormat& format, RefusalText& refusal) {
    // The read stops at the chunk's own size, so fields that a short chunk lacks are zero instead
    // of bytes of the next chunk. A plain AIFF chunk of 18 bytes ends before the compression type.
    const auto body = bytesAt<COMM_BYTES>(input, common.body, common.size);
    format.channels = loadU16BE(body.data() + COMM_CHANNELS);
    format.frames = loadU32BE(body.data() + COMM_FRAMES);
    format.bits = loadU16BE(body.data() + COMM_SAMPLE_SIZE);
    format.sampleRate = rateFromExtended(body.data() + COMM_SAMPLE_RATE);
    const Compression* compression =
        format.container == Container::Aifc ? compressionOf(body.data() + COMM_COMPRESSION) : &COMPRESSIONS[0];
    if (compression == nullptr) {
        refuseCompression(refusal, body.data() + COMM_COMPRESSION);
        return false;
    }
    format.encoding = compression->encoding;
    format.bigEndian = compression->bigEndian;
    format.sampleBytes = compression->sampleBytes;
    // Without a fixed width the sample size is rounded up to whole bytes: 12 bits give (12 + 7) /
    // 8 = 2. The range check keeps the width within 1 to 4 bytes.
    if (format.sampleBytes == 0) {
        if (format.bits < 8 || format.bits > 32) {
            refuseSampleSize(refusal, format.bits, "");
            return false;
        }
        format.sampleBytes = static_cast<std::uint16_t>((format.bits + 7u) / 8u);
    }
    // Must be refused before placeFrames, which divides by the size of a frame.
    if (format.channels == 0) {
        refusal.assign(NO_CHANNELS);
        return false;
    }
    return true;
}

// Where the frames lie: behind the sound data chunk's offset, within the
// chunk and the file; no more than the common chunk counts.
void placeFrames(platform::InputFile& input, const FoundChunk& soundData, SourceFormat& format) {
    const auto header = bytesAt<SSND_HEADER_SIZE>(input, soundData.body, soundData.size);
    const std::uint64_t offset = loadU32BE(header.data());
    const std::uint64_t chunkEnd = soundData.body + soundData.size;
    const std::uint64_t fileEnd = platform::inputLength(input);
    format.dataStart = soundData.body + SSND_HEADER_SIZE + offset;
    const std::uint64_t end = chunkEnd < fileEnd ? chunkEnd : fileEnd;
    // An offset that points past the end leaves 0 bytes; the unsigned difference would wrap to a
    // huge count.
    const std::uint64_t held = end > format.dataStart ? end - format.dataStart : 0;
    // A frame cut off at the end is dropped: 3998 bytes of 4-byte frames hold 999, which replaces
    // a count of 1000 from the common chunk.
    const std::uint64_t frames = held / frameBytes(format);
    if (frames < format.frames) format.frames = frames;
}

}  // namespace

std::uint32_t rateFromExtended(const std::uint8_t* bytes) {
    const std::uint16_t signAndExponent = loadU16BE(bytes);
    const std::uint64_t mantissa = (static_cast<std::uint64_t>(loadU32BE(bytes + 2)) << 32) | loadU32BE(bytes + 6);
    const int exponent = signAndExponent & 0x7FFF;
    if ((signAndExponent & 0x8000) != 0 || exponent == 0x7FFF) return 0;
    // The mantissa is an integer with 63 bits behind its point, hence the extra 63. For 44100 Hz
    // the exponent field is 16398 and the mantissa 0xAC44 shifted up by 48, so the scale is 2^-48.
    const double rate = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    // llround takes halves away from zero, so 0.5 still becomes 1, while 2147483647.5 would become
    // 2^31.
    if (!(rate >= 0.5) || rate >= 2147483647.5) return 0;
    return static_cast<std::uint32_t>(std::llround(rate));
}

Reading readAiffSource(platform::InputFile& input, SourceFormat& format, RefusalText& refusal) {
    // A file shorter than this reads as zeros at its end and so matches no form type.
    const auto form = bytesAt<FIRST_CHUNK>(input, 0);
    if (!hasTag(form.data(), "FORM")) return Reading::OtherKind;
    // The caller reuses one format for many files, so fields that are not set here, such as
    // wrongLength, must return to their defaults.
    format = SourceFormat{};
    if (hasTag(form.data() + 8, "AIFF")) {
        format.container = Container::Aiff;
    } else if (hasTag(form.data() + 8, "AIFC")) {
        format.container = Container::Aifc;
    } else {
        return Reading::OtherKind;
    }
    const auto [common, soundData] =
        findChunks<2>(input, FIRST_CHUNK, ChunkSizes::BigEndian, {{"COMM", "SSND"}});
    if (!common.found) {
        refusal.assign("no COMM chunk found");
        return Reading::Undecodable;
    }
    if (!readCommon(input, common, format, refusal)) return Reading::Undecodable;
    if (!soundData.found) {
        refusal.assign("no SSND chunk found");
        return Reading::Undecodable;
    }
    placeFrames(input, soundData, format);
    // Checked only now, because placeFrames may have lowered an overstated frame count to one that
    // fits.
    if (!copyFits(format)) {
        refusal.assign(TOO_LONG);
        return Reading::Undecodable;
    }
    return Reading::Decodable;
}

}  // namespace prepare
