/*
 * Builds WAV files in memory as byte vectors, writing numbers low byte first on any host.
 * wavHeader lays down the RIFF header, the format chunk, the chunks before the data and the data
 * chunk's own header; buildWav puts the data and the later chunks behind it and then settles the
 * RIFF size. The ready-made files fill a WavLayout and go through buildWav too, so they share its
 * padding and size rules. Sizes set in the layout win over computed ones, which lets a file
 * contradict its own contents.
 */
#include "support/wav_builder.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

// Keeps the low 16 bits and drops the rest, so callers may pass wider values: 0x12345 is stored as
// 45 23.
void appendU16(Bytes& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void appendU32(Bytes& bytes, std::uint32_t value) {
    appendU16(bytes, value & 0xFFFF);
    appendU16(bytes, value >> 16);
}

void appendText(Bytes& bytes, const std::string& text) { bytes.insert(bytes.end(), text.begin(), text.end()); }

namespace {

// The size field counts the body without the pad byte: a padded body of 3 bytes is announced as 3
// and takes 8 + 3 + 1 = 12 bytes. The id is written as it stands, so it must have four characters
// or the size lands in the wrong place.
void appendChunk(Bytes& bytes, const std::string& id, const Bytes& body, bool pad) {
    appendText(bytes, id);
    appendU32(bytes, static_cast<std::uint32_t>(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
    if (pad && body.size() % 2 == 1) bytes.push_back(0);
}

// The tail that every sub-format GUID standing for a format tag shares.
constexpr std::uint8_t GUID_TAIL[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

void appendExtensible(Bytes& format, const WavLayout& layout, const Extensible& extensible) {
    format.resize(16, 0);
    // The 22 bytes that follow this field: valid bits (2), channel mask (4), sub-format (2) and
    // GUID tail (14). With the 16 plain bytes and the field itself that makes 40.
    appendU16(format, 22);
    appendU16(format, extensible.validBits.value_or(layout.bitsPerSample));
    appendU32(format, extensible.channelMask);
    appendU16(format, extensible.subFormat);
    format.insert(format.end(), std::begin(GUID_TAIL), std::end(GUID_TAIL));
    // Flipping the last byte (0x71 becomes 0x8E) spoils the GUID but leaves the format tag at its
    // front unchanged.
    if (!extensible.standardGuid) format.back() ^= 0xFF;
}

// Overwrites bytes 4 to 7, right behind "RIFF", so the buffer must already hold 8 bytes.
void setRiffSize(Bytes& bytes, std::uint64_t size) {
    for (std::size_t i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
}

}  // namespace

Bytes wavHeader(const WavLayout& layout, std::uint64_t dataSize) {
    Bytes bytes;
    appendText(bytes, "RIFF");
    // Holds the place of the RIFF size, which is known once the other header bytes are in.
    appendU32(bytes, 0);
    appendText(bytes, "WAVE");
    Bytes format;
    appendU16(format, layout.extensible ? 0xFFFE : layout.formatTag);
    appendU16(format, layout.channels);
    appendU32(format, static_cast<std::uint32_t>(layout.sampleRate));
    // Bits are rounded up to whole bytes: 12-bit stereo gives 2 * ((12 + 7) / 8) = 4 bytes a
    // frame.
    const std::uint16_t align =
        layout.blockAlign.value_or(static_cast<std::uint16_t>(layout.channels * ((layout.bitsPerSample + 7) / 8)));
    appendU32(format, static_cast<std::uint32_t>(layout.sampleRate) * align);
    appendU16(format, align);
    appendU16(format, layout.bitsPerSample);
    if (layout.extensible) appendExtensible(format, layout, *layout.extensible);
    // A plain header follows fmtSize both ways: 18 adds two zero bytes, 14 cuts off the bits per
    // sample. An extensible one can grow but not lose its fields.
    format.resize(layout.extensible ? std::max<std::size_t>(layout.fmtSize, format.size()) : layout.fmtSize, 0);
    appendChunk(bytes, "fmt ", format, layout.padOddChunks);
    for (const Chunk& chunk : layout.chunksBefore) appendChunk(bytes, chunk.id, chunk.body, layout.padOddChunks);
    appendText(bytes, "data");
    appendU32(bytes, layout.dataSizeField.value_or(static_cast<std::uint32_t>(dataSize)));
    const std::uint64_t pad = layout.padOddChunks ? dataSize % 2 : 0;
    // Here bytes ends with the data chunk's size field. With a 16-byte format chunk and no chunks
    // before the data that is 44 bytes, so 100 data bytes give 44 - 8 + 100 = 136.
    setRiffSize(bytes, layout.riffSizeField.value_or(static_cast<std::uint32_t>(bytes.size() - 8 + dataSize + pad)));
    return bytes;
}

Bytes buildWav(const WavLayout& layout) {
    Bytes bytes = wavHeader(layout, layout.data.size());
    bytes.insert(bytes.end(), layout.data.begin(), layout.data.end());
    if (layout.padOddChunks && layout.data.size() % 2 == 1) bytes.push_back(0);
    for (const Chunk& chunk : layout.chunksAfter) appendChunk(bytes, chunk.id, chunk.body, layout.padOddChunks);
    // The size from wavHeader leaves out chunksAfter, so it is set again from the finished length
    // unless the layout fixes it.
    if (!layout.riffSizeField) setRiffSize(bytes, bytes.size() - 8);
    return bytes;
}

// The body is 36 fixed bytes, then 24 for each loop, then the vendor bytes: one loop and no vendor
// bytes make 60.
Chunk smplChunk(const SmplFields& fields) {
    // 1,000,000,000 / 44100 is 22675.7, rounded up.
    constexpr std::uint32_t PERIOD_44100_HZ = 22676;  // nanoseconds a frame
    Chunk smpl{"smpl", {}};
    Bytes& body = smpl.body;
    appendU32(body, 0);  // manufacturer
    appendU32(body, 0);  // product
    appendU32(body, PERIOD_44100_HZ);
    appendU32(body, fields.unityNote);
    appendU32(body, fields.pitchFraction);
    appendU32(body, 0);  // SMPTE format
    appendU32(body, 0);  // SMPTE offset
    // An override changes the announced count alone; the loops written below stay those in
    // fields.loops.
    appendU32(body, fields.loopCount.value_or(static_cast<std::uint32_t>(fields.loops.size())));
    appendU32(body, static_cast<std::uint32_t>(fields.samplerData.size()));
    for (std::size_t k = 0; k < fields.loops.size(); ++k) {
        appendU32(body, static_cast<std::uint32_t>(k));  // the cue point's id
        appendU32(body, fields.loops[k].type);
        appendU32(body, fields.loops[k].start);
        appendU32(body, fields.loops[k].end);
        appendU32(body, 0);  // fraction of a frame
        appendU32(body, 0);  // play count: for ever
    }
    body.insert(body.end(), fields.samplerData.begin(), fields.samplerData.end());
    return smpl;
}

Bytes adpcmWav() {
    WavLayout layout;
    layout.formatTag = 0x0011;
    layout.bitsPerSample = 4;
    // The default would come out as 1 byte for 4-bit mono, so the block size is set here, and the
    // data fill exactly one block.
    layout.blockAlign = 256;
    layout.data = Bytes(256, 0x37);
    return buildWav(layout);
}

WavLayout formatLayout(std::uint16_t formatTag, std::uint16_t channels, std::uint16_t bitsPerSample, Bytes data) {
    WavLayout layout;
    layout.formatTag = formatTag;
    layout.channels = channels;
    layout.bitsPerSample = bitsPerSample;
    layout.data = std::move(data);
    return layout;
}

// 8-bit WAV samples are unsigned with silence at 128; a value outside 0 to 255 wraps, so -1
// becomes 255.
Bytes samples8(const std::vector<int>& values) {
    Bytes bytes;
    for (int value : values) bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

// Negative values are stored in two's complement: -2 becomes FE FF.
Bytes samples16(const std::vector<int>& values) {
    Bytes bytes;
    for (int value : values) appendU16(bytes, static_cast<std::uint16_t>(value));
    return bytes;
}

Bytes wav8(const std::vector<int>& samples, std::int32_t rate) {
    WavLayout layout;
    layout.bitsPerSample = 8;
    layout.sampleRate = rate;
    layout.data = samples8(samples);
    return buildWav(layout);
}

Bytes wav16(const std::vector<int>& samples, std::int32_t rate) {
    WavLayout layout;
    layout.sampleRate = rate;
    layout.data = samples16(samples);
    return buildWav(layout);
}

WavLayout convertingLayout(const ConvertingWav& shape) {
    std::vector<int> samples(10, -1);
    samples.insert(samples.end(), shape.loudSamples, shape.level);
    WavLayout layout;
    layout.sampleRate = shape.sampleRate;
    layout.data = samples16(samples);
    return layout;
}

Bytes convertingWav(const ConvertingWav& shape) { return buildWav(convertingLayout(shape)); }

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    // Binary mode keeps a 0x0A byte from turning into a line ending on Windows, and trunc discards
    // what an existing file held.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    // Stream buffer iterators do not skip white space as formatted input would, so every byte
    // arrives; an empty file gives an empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
