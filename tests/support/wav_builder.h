// WAV files made to measure: for the tests and the fuzz seeds, the demo's
// example files and the benchmark's large files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct Chunk {
    std::string id;  // four characters
    Bytes body;
};

// The extensible format header's extra fields: the 40-byte format chunk
// with tag 0xFFFE and a sub-format GUID.
struct Extensible {
    std::uint16_t subFormat = 1;             // the format tag its GUID stands for
    std::optional<std::uint16_t> validBits = std::nullopt;  // default: bitsPerSample
    std::uint32_t channelMask = 0;
    bool standardGuid = true;                // false: a GUID that stands for no tag
};

struct WavLayout {
    std::uint16_t formatTag = 1;              // written as 0xFFFE when extensible is set
    std::uint16_t channels = 1;
    std::int32_t sampleRate = 44100;
    std::uint16_t bitsPerSample = 16;
    std::optional<std::uint16_t> blockAlign;  // default: channels x bytes per sample
    std::uint32_t fmtSize = 16;               // bytes of format chunk body (extra bytes zero); 40 at least when extensible
    std::optional<Extensible> extensible;
    std::vector<Chunk> chunksBefore;          // between the format and the data chunk
    Bytes data;
    std::vector<Chunk> chunksAfter;
    bool padOddChunks = true;                 // RIFF pad byte behind odd-sized chunks
    std::optional<std::uint32_t> dataSizeField;  // override of the data chunk's size field
    std::optional<std::uint32_t> riffSizeField;  // override of the RIFF size (default: length - 8)
};

Bytes buildWav(const WavLayout& layout);
// An IMA ADPCM file (4-bit), which no change makes a file the converter
// takes: for the row of a file that cannot be decoded.
Bytes adpcmWav();
// The layout of a file of that format around data, else the defaults.
WavLayout formatLayout(std::uint16_t formatTag, std::uint16_t channels, std::uint16_t bitsPerSample, Bytes data);
// The bytes ahead of the data chunk's body, for a file whose data chunk holds
// dataSize bytes and comes last (layout.data and chunksAfter are not used):
// the caller streams the data behind it, and the pad byte when one is due,
// so that a large file never has to be held whole.
Bytes wavHeader(const WavLayout& layout, std::uint64_t dataSize);
// A mono WAV of the given samples: unsigned bytes (8 bit) or signed words (16 bit).
Bytes wav8(const std::vector<int>& samples, std::int32_t rate = 44100);
Bytes wav16(const std::vector<int>& samples, std::int32_t rate = 44100);
Bytes samples8(const std::vector<int>& values);
Bytes samples16(const std::vector<int>& values);

// A mono 16-bit file that converts: 10 samples of -1, then loudSamples at
// level. The trim keeps the last -1 and cuts 9 ("cutted samples:     9");
// a level of its own gives a file XI data of its own.
struct ConvertingWav {
    int level = 3000;
    std::size_t loudSamples = 20;
    std::int32_t sampleRate = 44100;
};
// Its layout, for a test that adds chunks around the data.
WavLayout convertingLayout(const ConvertingWav& shape = {});
Bytes convertingWav(const ConvertingWav& shape = {});

// The sampler chunk (smpl) that sample libraries and samplers store: the
// MIDI unity note, the fraction of a semitone the recording lies above it
// (in 2^32 parts), and loops of a type (0 forward, 1 alternating, 2
// backward) from a start frame to an end frame that is played too.
struct SmplLoop {
    std::uint32_t type = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};
struct SmplFields {
    std::uint32_t unityNote = 60;
    std::uint32_t pitchFraction = 0;
    std::vector<SmplLoop> loops{};
    std::optional<std::uint32_t> loopCount = std::nullopt;  // default: loops.size()
    Bytes samplerData{};  // vendor bytes behind the loops, counted in the header
};
Chunk smplChunk(const SmplFields& fields);

void appendU16(Bytes& bytes, std::uint32_t value);
void appendU32(Bytes& bytes, std::uint32_t value);
void appendText(Bytes& bytes, const std::string& text);

// Both throw std::runtime_error when the file cannot be written or read.
void writeFile(const std::filesystem::path& path, const Bytes& bytes);
Bytes readFile(const std::filesystem::path& path);
