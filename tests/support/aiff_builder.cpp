/*
 * Turns a layout into the bytes of an AIFF or AIFC file. The two appenders write big-endian
 * integers, the chunk builders collect them into chunk bodies, and formFile joins the chunks
 * behind the FORM header. Chunk sizes come from the finished bodies, while the frame count and the
 * rate can be set apart from the data, so a file can contradict itself on purpose. buildAiff
 * decides the order of the chunks.
 */
#include "support/aiff_builder.h"

#include <cmath>
#include <utility>

// Only the low 16 bits are kept: 0x12345 is written as 23 45. appendU32BE uses it for both halves
// of its value.
void appendU16BE(Bytes& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value));
}

void appendU32BE(Bytes& bytes, std::uint32_t value) {
    appendU16BE(bytes, value >> 16);
    appendU16BE(bytes, value & 0xFFFF);
}

namespace {

constexpr std::uint32_t AIFC_VERSION_1 = 0xA2805140;

// The size field counts the body without the pad byte: a body of 3 bytes is written with size 3
// and takes 8 + 3 + 1 = 12 bytes, or 11 without padding.
void appendChunkBE(Bytes& bytes, const Chunk& chunk, bool pad) {
    appendText(bytes, chunk.id);
    appendU32BE(bytes, static_cast<std::uint32_t>(chunk.body.size()));
    bytes.insert(bytes.end(), chunk.body.begin(), chunk.body.end());
    if (pad && chunk.body.size() % 2 == 1) bytes.push_back(0);
}

}  // namespace

// 44100 is 0.6729... times 2 to the 16th, so the exponent field is 16 - 1 + 16383 = 0x400E and the
// bytes are 40 0E AC 44 and six zeros. The rate must be finite.
std::array<std::uint8_t, 10> extendedRate(double rate) {
    std::array<std::uint8_t, 10> bytes{};
    // Zero has no leading one bit to scale to, and the sum below would give it an exponent field
    // other than zero.
    if (rate == 0) return bytes;
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(rate), &exponent);  // in [0.5, 1)
    // A fraction from 0.5 up to but not including 1 gives a value from 2^63 to below 2^64: it
    // fits, and its top bit is set, as this format stores the leading one explicitly.
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    // frexp keeps the fraction below 1, the format counts from a mantissa of 1 or more, hence the
    // exponent less one; 16383 is the format's bias.
    const auto signAndExponent = static_cast<std::uint32_t>((rate < 0 ? 0x8000 : 0) | (exponent - 1 + 16383));
    bytes[0] = static_cast<std::uint8_t>(signAndExponent >> 8);
    bytes[1] = static_cast<std::uint8_t>(signAndExponent);
    for (std::size_t i = 0; i < 8; ++i) bytes[2 + i] = static_cast<std::uint8_t>(mantissa >> (56 - 8 * i));
    return bytes;
}

AiffLayout aiffLayout(std::string compression, std::uint16_t channels, std::uint16_t sampleSize, Bytes data) {
    AiffLayout layout;
    layout.compression = std::move(compression);
    layout.channels = channels;
    layout.sampleSize = sampleSize;
    layout.data = std::move(data);
    return layout;
}

// The compression types named here have a fixed width, whatever sampleSize says. For the rest the
// sample size is rounded up to whole bytes: 12 bits take (12 + 7) / 8 = 2.
std::uint32_t aiffSampleBytes(const AiffLayout& layout) {
    const std::string& type = layout.compression;
    if (type == "in24") return 3;
    if (type == "in32" || type == "fl32" || type == "FL32") return 4;
    if (type == "fl64" || type == "FL64") return 8;
    if (type == "alaw" || type == "ALAW" || type == "ulaw" || type == "ULAW") return 1;
    return (layout.sampleSize + 7u) / 8u;
}

Chunk aiffCommon(const AiffLayout& layout) {
    Chunk common{"COMM", {}};
    Bytes& body = common.body;
    const std::uint32_t frameBytes = layout.channels * aiffSampleBytes(layout);
    // No channels or a sample size of 0 would divide by zero. A partial frame at the end is not
    // counted: 10 bytes of 16-bit stereo are 2 frames.
    const auto frames = static_cast<std::uint32_t>(frameBytes == 0 ? 0 : layout.data.size() / frameBytes);
    appendU16BE(body, layout.channels);
    appendU32BE(body, layout.framesField.value_or(frames));
    appendU16BE(body, layout.sampleSize);
    const std::array<std::uint8_t, 10> rate = layout.rateField.value_or(extendedRate(layout.sampleRate));
    body.insert(body.end(), rate.begin(), rate.end());
    // Without a compression type the body ends here at 2 + 4 + 2 + 10 = 18 bytes.
    if (!layout.compression.empty()) {
        appendText(body, layout.compression);
        body.push_back(static_cast<std::uint8_t>(layout.compressionName.size()));
        appendText(body, layout.compressionName);
        // The count byte belongs to the padded length: the default name has 15 characters, 16
        // bytes with its count, and needs no pad byte.
        if (layout.compressionName.size() % 2 == 0) body.push_back(0);  // the name padded to an even length
    }
    return common;
}

Chunk aiffSoundData(const AiffLayout& layout) {
    Chunk soundData{"SSND", {}};
    appendU32BE(soundData.body, layout.dataOffset);
    appendU32BE(soundData.body, 0);
    // The filler follows the 8 bytes of offset and block size. It is not zero, so a reader that
    // ignores the offset gets 0xA5 bytes as samples, not silence.
    soundData.body.resize(soundData.body.size() + layout.dataOffset, 0xA5);
    soundData.body.insert(soundData.body.end(), layout.data.begin(), layout.data.end());
    return soundData;
}

Bytes formFile(const std::string& formType, const std::vector<Chunk>& chunks, bool padOddChunks) {
    Bytes bytes;
    appendText(bytes, "FORM");
    appendU32BE(bytes, 0);
    appendText(bytes, formType);
    for (const Chunk& chunk : chunks) appendChunkBE(bytes, chunk, padOddChunks);
    // The size is known only now and replaces the zero written above; the 8 bytes of FORM and the
    // size itself do not count. Two 16-bit mono samples in an AIFF file give 4 + 26 + 20 = 50.
    const auto formSize = static_cast<std::uint32_t>(bytes.size() - 8);
    for (std::size_t i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>(formSize >> (24 - 8 * i));
    return bytes;
}

Bytes buildAiff(const AiffLayout& layout) {
    std::vector<Chunk> chunks;
    const bool aifc = !layout.compression.empty();
    if (aifc) {
        Chunk version{"FVER", {}};
        appendU32BE(version.body, AIFC_VERSION_1);
        chunks.push_back(version);
    }
    const Chunk common = aiffCommon(layout);
    const Chunk soundData = aiffSoundData(layout);
    // soundDataFirst swaps only these two chunks; chunksBefore stays between them either way.
    chunks.push_back(layout.soundDataFirst ? soundData : common);
    chunks.insert(chunks.end(), layout.chunksBefore.begin(), layout.chunksBefore.end());
    chunks.push_back(layout.soundDataFirst ? common : soundData);
    chunks.insert(chunks.end(), layout.chunksAfter.begin(), layout.chunksAfter.end());
    return formFile(aifc ? "AIFC" : "AIFF", chunks, layout.padOddChunks);
}

// The body is 20 bytes long: 6 single bytes, the gain, and two loops of 6 bytes each. A negative
// detune is stored in two's complement, -5 as 0xFB.
Chunk instChunk(const InstFields& fields) {
    Chunk inst{"INST", {}};
    Bytes& body = inst.body;
    body.push_back(fields.baseNote);
    body.push_back(static_cast<std::uint8_t>(fields.detune));
    for (const int range : {0, 127, 1, 127}) body.push_back(static_cast<std::uint8_t>(range));  // low and high note, low and high velocity
    appendU16BE(body, 0);                        // gain in dB
    for (const AiffLoop& loop : {fields.sustain, fields.release}) {
        appendU16BE(body, loop.playMode);
        appendU16BE(body, loop.beginMarker);
        appendU16BE(body, loop.endMarker);
    }
    return inst;
}

Chunk markChunk(const std::vector<AiffMarker>& markers) {
    Chunk mark{"MARK", {}};
    Bytes& body = mark.body;
    appendU16BE(body, static_cast<std::uint32_t>(markers.size()));
    for (const AiffMarker& marker : markers) {
        appendU16BE(body, marker.id);
        appendU32BE(body, marker.position);
        // One byte holds the length, so a name must not exceed 255 characters.
        body.push_back(static_cast<std::uint8_t>(marker.name.size()));
        appendText(body, marker.name);
        if (marker.name.size() % 2 == 0) body.push_back(0);  // count byte and name padded to an even length
    }
    return mark;
}
