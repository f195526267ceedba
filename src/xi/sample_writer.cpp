#include "xi/sample_writer.h"

#include <cstdint>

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

// Codes count samples in place and returns the last one as read. The values
// are first copied aside, so that the differences can be taken many at a time.
constexpr std::size_t CHUNK_SAMPLES = 256;

template <typename Coder>
typename Coder::Value codeChunk(std::uint8_t* bytes, std::size_t count, typename Coder::Value previous) {
    typename Coder::Value values[CHUNK_SAMPLES + 1];
    values[0] = previous;
    for (std::size_t i = 0; i < count; ++i) values[i + 1] = Coder::load(bytes + i * Coder::WIDTH);
    for (std::size_t i = 0; i < count; ++i) {
        Coder::store(bytes + i * Coder::WIDTH, Coder::difference(values[i], values[i + 1]));
    }
    return values[count];
}

// Reads count bytes into the block buffer, codes the whole samples among
// them in place and writes exactly the bytes that were read; an odd last
// byte of 16-bit data goes out as read. The coding carries on from the
// previous block, so block borders leave no trace in the output.
template <typename Coder>
void writeBlock(ConversionJob& job, bool silenceFirst, std::size_t count, platform::InputFile& input,
                platform::OutputFile& output) {
    std::uint8_t* bytes = blockBuffer().data();
    const std::size_t delivered = platform::readInput(input, bytes, count);
    const std::size_t samples = delivered / Coder::WIDTH;
    DeltaState& delta = job.delta;
    ++delta.blockCounter;
    if (silenceFirst && delta.blockCounter == 1 && samples > 0) Coder::store(bytes, Coder::SILENCE);
    for (std::size_t start = 0; start < samples; start += CHUNK_SAMPLES) {
        const std::size_t length = samples - start < CHUNK_SAMPLES ? samples - start : CHUNK_SAMPLES;
        const auto previous = static_cast<typename Coder::Value>(delta.previousSample);
        delta.previousSample = codeChunk<Coder>(bytes + start * Coder::WIDTH, length, previous);
    }
    platform::writeOutput(output, bytes, delivered);
}

}  // namespace

void writeBlock8(ConversionJob& job, bool silenceFirst, std::size_t count, platform::InputFile& input,
                 platform::OutputFile& output) {
    writeBlock<Coder8>(job, silenceFirst, count, input, output);
}

void writeBlock16(ConversionJob& job, bool silenceFirst, std::size_t count, platform::InputFile& input,
                  platform::OutputFile& output) {
    writeBlock<Coder16>(job, silenceFirst, count, input, output);
}

void writeSampleData(ConversionJob& job, const Settings& settings, platform::InputFile& input,
                     platform::OutputFile& output) {
    const bool sixteenBit = job.wav.bitsPerSample == 16;
    const auto writeBlockOf = sixteenBit ? writeBlock16 : writeBlock8;
    const std::size_t blockBytes = sixteenBit ? 2 * BLOCK_SAMPLES : BLOCK_SAMPLES;
    const std::uint64_t size = job.wav.dataSize > 0 ? static_cast<std::uint64_t>(job.wav.dataSize) : 0;
    // Output that starts at a zero crossing opens on silence; idiot mode
    // and a loop keep the data as they are.
    // Nor does a sample whose cut stopped at its stored loop: the first sample
    // is the loop's.
    const bool cutAtStoredLoop = hasStoredLoop(job) && job.cutSamples >= job.storedLoop.start;
    const bool silenceFirst = job.crossingFound && !settings.idiotMode && !job.loopDetected && !cutAtStoredLoop;

    platform::seekInput(input, job.wav.dataStart + job.cutBytes);
    job.delta = {0, sixteenBit ? Coder16::SILENCE : std::uint16_t{Coder8::SILENCE}};
    for (std::uint64_t block = 0; block < size / blockBytes; ++block) {
        writeBlockOf(job, silenceFirst, blockBytes, input, output);
    }
    // The last, partial block is always handled, even when it is empty.
    writeBlockOf(job, silenceFirst, static_cast<std::size_t>(size % blockBytes), input, output);
}
