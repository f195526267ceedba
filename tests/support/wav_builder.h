// Small builders for the tests: WAV files made to measure, scratch folders,
// and running the built converter in one of them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct Chunk {
    std::string id;  // four characters
    Bytes body;
};

struct WavLayout {
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 1;
    std::int32_t sampleRate = 44100;
    std::uint16_t bitsPerSample = 16;
    std::optional<std::uint16_t> blockAlign;  // default: channels x bytes per sample
    std::uint32_t fmtSize = 16;               // bytes of format chunk body (extra bytes zero)
    std::vector<Chunk> chunksBefore;          // between the format and the data chunk
    Bytes data;
    std::vector<Chunk> chunksAfter;
    bool padOddChunks = true;                 // RIFF pad byte behind odd-sized chunks
    std::optional<std::uint32_t> dataSizeField;  // override of the data chunk's size field
    std::optional<std::uint32_t> riffSizeField;  // override of the RIFF size (default: length - 8)
};

Bytes buildWav(const WavLayout& layout);
// A mono WAV of the given samples: unsigned bytes (8 bit) or signed words (16 bit).
Bytes wav8(const std::vector<int>& samples, std::int32_t rate = 44100);
Bytes wav16(const std::vector<int>& samples, std::int32_t rate = 44100);
Bytes samples8(const std::vector<int>& values);
Bytes samples16(const std::vector<int>& values);

void appendU16(Bytes& bytes, std::uint32_t value);
void appendU32(Bytes& bytes, std::uint32_t value);
void appendText(Bytes& bytes, const std::string& text);

void writeFile(const std::filesystem::path& path, const Bytes& bytes);
Bytes readFile(const std::filesystem::path& path);

// A fresh folder under the system's temporary folder, removed afterwards.
struct ScratchDir {
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::filesystem::path path;
    std::filesystem::path operator/(const std::string& name) const { return path / name; }
};

struct RunResult {
    int exitStatus = -1;
    std::string output;  // stdout, a pipe: the plain rendering
};

// Runs the built converter in folder with the given arguments; environment
// entries ("NAME=value") are added to the converter's environment.
RunResult runKrivelan(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment = {});
// Files in folder, sorted by name.
std::vector<std::string> listFolder(const std::filesystem::path& folder);
