// Records shared by every stage of the converter. Plain data only: each stage
// documents which fields it reads and which it sets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Samples per block of the one buffer that the trim analysis reads: 20000
// bytes of 8-bit data, 40000 bytes of 16-bit data.
inline constexpr std::uint32_t BLOCK_SAMPLES = 20000;
inline constexpr std::size_t BLOCK_BYTES_MAX = BLOCK_SAMPLES * 2;

// Longest directory entry name this platform hands out, plus room for a zero.
inline constexpr std::size_t NAME_CAPACITY = 256;

// A short text of fixed capacity, so that per-file names need no allocation.
// Longer input is cut at the capacity.
template <std::size_t N>
struct FixedText {
    std::array<char, N> bytes{};
    std::size_t length = 0;

    void assign(std::string_view text) {
        length = 0;
        append(text);
    }
    void append(std::string_view text) {
        for (std::size_t i = 0; i < text.size() && length < N; ++i) bytes[length++] = text[i];
    }
    std::string_view view() const { return {bytes.data(), length}; }
};

using NameText = FixedText<NAME_CAPACITY>;

// The run's settings from the command line; filled once, then only read.
struct Settings {
    std::string pattern;     // the first argument, letters a to z upper-cased: quoted when nothing matches
    std::string searchPath;  // the first argument as the user spelled it: what the directory search gets
    std::uint8_t percent = 5;
    bool idiotMode = false;
    std::uint8_t triggerLevel8 = 6;
    std::uint16_t triggerLevel16 = 1638;
};

// One file's WAV numbers and the located sample data. File offsets are
// 64-bit, so metadata chunks of any size may stand ahead of the data chunk.
struct WavInfo {
    std::int32_t riffSize = 0;
    std::uint32_t fmtSize = 0;
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::int32_t sampleRate = 0;
    std::uint32_t byteRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint64_t dataStart = 0;
    // Bytes of sample data: as declared by the data chunk but never more than
    // the file holds behind dataStart; later shortened by the loop and the cut.
    std::int64_t dataSize = 0;
};

inline constexpr std::size_t XI_HEADER_SIZE = 338;

// The 20-byte tracker name of the files this program writes (XI files and
// XM modules): the name and blanks, no zero byte.
inline constexpr std::string_view TRACKER_NAME_TEXT = "KRIVELAN            ";
static_assert(TRACKER_NAME_TEXT.size() == 20);

// The XI file's header exactly as it stands in the file: 298 bytes of
// instrument part and one 40-byte sample header.
struct XiHeader {
    std::array<std::uint8_t, XI_HEADER_SIZE> bytes{};
};

// A loop that a file stores for samplers (WAV's smpl chunk, AIFF's INST and
// MARK chunks), in sample frames of its data, the end exclusive. Only
// krivelan-pack sets one; the converter never does.
enum class LoopKind : std::uint8_t { None, Forward, PingPong };
struct StoredLoop {
    LoopKind kind = LoopKind::None;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};
// The kind's name in the report and on the page; empty for none.
constexpr std::string_view loopKindName(LoopKind kind) {
    switch (kind) {
        case LoopKind::Forward: return "forward";
        case LoopKind::PingPong: return "ping-pong";
        case LoopKind::None: break;
    }
    return "";
}

// The state of the one match being processed; cleared before each match.
// The stages record their findings here, and the driver reports from them.
struct ConversionJob {
    NameText foundName;         // the entry's name, letters a to z upper-cased
    NameText realName;          // the entry's name as spelled on disk: what is opened
    FixedText<NAME_CAPACITY + 4> outputName;  // the XI file's name in the current directory
    WavInfo wav;
    std::string_view errorMessage;  // a fixed text: why the file was rejected
    bool loopDetected = false;
    std::uint32_t triggerIndex = 0;
    std::uint16_t maxAmplitude = 0;
    bool crossingFound = false;
    std::uint32_t cutSamples = 0;
    std::uint32_t cutBytes = 0;
    XiHeader xiHeader;
    // Set ahead of the pipeline by krivelan-pack, from what the file stores
    // or its name says: the loop, used instead of the loop detection, and the
    // semitones by which the root note moves the recorded speed from C-5.
    StoredLoop storedLoop;
    double pitchShift = 0;
};

inline bool hasStoredLoop(const ConversionJob& job) { return job.storedLoop.kind != LoopKind::None; }

// The one block buffer of the run, shared by the stages that read sample
// data in blocks (the chunk walk, the trim analysis).
inline std::array<std::uint8_t, BLOCK_BYTES_MAX>& blockBuffer() {
    static std::array<std::uint8_t, BLOCK_BYTES_MAX> buffer;
    return buffer;
}
