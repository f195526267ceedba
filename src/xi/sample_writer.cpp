#include "xi/sample_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "little_endian.h"

namespace {

// XI data hold the difference of each sample from the one before. 8-bit
// samples are unsigned bytes, silent at 128, stored as current minus
// previous, which moves them to the signed range.
struct Coder8 {
    using Value = std::uint8_t;
    static constexpr std::size_t WIDTH = 1;
    static constexpr Value SILENCE = 128;
    static Value load(const std::uint8_t* bytes) { return bytes[0]; }
    static void store(std::uint8_t* bytes, Value value) { bytes[0] = value; }
    static Value difference(Value previous, Value current) { return static_cast<Value>(current - previous); }
};

// 16-bit samples are signed words, taken as silent at -1, stored as previous
// minus current: the XI sample is the complement of the WAV one, so -1
// plays as 0.
struct Coder16 {
    using Value = std::uint16_t;
    static constexpr std::size_t WIDTH = 2;
    static constexpr Value SILENCE = 0xFFFF;
    static Value load(const std::uint8_t* bytes) { return loadU16(bytes); }
    static void store(std::uint8_t* bytes, Value value) { storeU16(bytes, value); }
    static Value difference(Value previous, Value current) { return static_cast<Value>(previous - current); }
};

// Codes count samples of from into to and returns the last one as read.
// Behind the first, each difference is taken between neighbours in from
// rather than from a value carried round the loop, so that the compiler
// codes many samples at a time.
template <typename Coder>
typename Coder::Value codeSamples(const std::uint8_t* from, std::uint8_t* to, std::size_t count,
                                  typename Coder::Value previous) {
    constexpr std::size_t W = Coder::WIDTH;
    if (count == 0) return previous;
    Coder::store(to, Coder::difference(previous, Coder::load(from)));
    for (std::size_t i = 1; i < count; ++i) {
        Coder::store(to + i * W, Coder::difference(Coder::load(from + (i - 1) * W), Coder::load(from + i * W)));
    }
    return Coder::load(from + (count - 1) * W);
}

// Codes a piece of the data into to, carrying on from previous: the whole
// samples among the bytes, then an odd last byte of 16-bit data as read.
// With silenceFirst, the piece's first sample is taken as silence.
template <typename Coder>
typename Coder::Value codePiece(std::span<const std::uint8_t> bytes, std::uint8_t* to, typename Coder::Value previous,
                                bool silenceFirst) {
    constexpr std::size_t W = Coder::WIDTH;
    std::size_t samples = bytes.size() / W;
    const std::uint8_t* from = bytes.data();
    if (silenceFirst && samples > 0) {
        Coder::store(to, Coder::difference(previous, Coder::SILENCE));
        previous = Coder::SILENCE;
        from += W;
        to += W;
        --samples;
    }
    previous = codeSamples<Coder>(from, to, samples, previous);
    if (bytes.size() % W != 0) to[samples * W] = bytes.back();
    return previous;
}

// Pieces as long as the write-behind buffer's room takes, in whole samples
// unless only an odd last byte is left, so that pieces join without a trace.
// A sample that the room cannot take whole (behind output of odd length,
// such as an instrument's sample before) is coded aside and written through
// writeOutput. Data that end early or cannot be read stop the writing; the
// input's readFailed tells which.
template <typename Coder>
void writeCoded(std::uint64_t size, bool silenceFirst, platform::InputFile& input, platform::OutputFile& output) {
    constexpr std::size_t W = Coder::WIDTH;
    typename Coder::Value previous = Coder::SILENCE;
    std::uint8_t aside[W];
    for (std::uint64_t left = size; left > 0;) {
        const std::span<std::uint8_t> room = platform::outputRoom(output);
        const bool straddles = room.size() < W && left >= W;
        std::size_t ask = straddles ? W : static_cast<std::size_t>(std::min<std::uint64_t>(left, room.size()));
        if (ask > W) ask -= ask % W;
        const std::span<const std::uint8_t> bytes = platform::readInputInPlace(input, ask);
        if (bytes.empty()) return;
        previous = codePiece<Coder>(bytes, straddles ? aside : room.data(), previous, silenceFirst && left == size);
        if (straddles) {
            platform::writeOutput(output, aside, bytes.size());
        } else {
            platform::outputFilled(output, bytes.size());
        }
        left -= bytes.size();
    }
}

}  // namespace

void writeSampleData(const ConversionJob& job, const Settings& settings, platform::InputFile& input,
                     platform::OutputFile& output) {
    const std::uint64_t size = job.wav.dataSize > 0 ? static_cast<std::uint64_t>(job.wav.dataSize) : 0;
    // Output that starts at a zero crossing opens on silence; idiot mode
    // and a loop keep the data as they are.
    // Nor does a sample whose cut stopped at its stored loop: the first sample
    // is the loop's.
    const bool cutAtStoredLoop = hasStoredLoop(job) && job.cutSamples >= job.storedLoop.start;
    const bool silenceFirst = job.crossingFound && !settings.idiotMode && !job.loopDetected && !cutAtStoredLoop;

    platform::seekInput(input, job.wav.dataStart + job.cutBytes);
    if (job.wav.bitsPerSample == 16) {
        writeCoded<Coder16>(size, silenceFirst, input, output);
    } else {
        writeCoded<Coder8>(size, silenceFirst, input, output);
    }
}
