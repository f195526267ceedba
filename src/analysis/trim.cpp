#include "analysis/trim.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "little_endian.h"

namespace {

bool isSixteenBit(const WavInfo& wav) { return wav.bitsPerSample == 16; }

std::uint32_t bytesPerSample(const WavInfo& wav) { return isSixteenBit(wav) ? 2 : 1; }

// Whole samples of the data chunk; a last odd byte of 16-bit data is none.
// Positions are held in 32 bits, so no more samples than that can count.
std::uint64_t sampleCount(const WavInfo& wav) {
    if (wav.dataSize <= 0) return 0;
    const auto samples = static_cast<std::uint64_t>(wav.dataSize) / bytesPerSample(wav);
    return std::min<std::uint64_t>(samples, UINT32_MAX);
}

// The sample data seen through the block buffer: one aligned block of
// BLOCK_SAMPLES samples at a time, loaded by position from the input.
struct SampleBlocks {
    platform::InputFile& input;
    std::uint64_t dataStart;
    std::uint64_t count;
    std::uint32_t width;  // bytes per sample
    std::uint64_t loadedBlock = UINT64_MAX;
};

SampleBlocks blocksOf(const WavInfo& wav, platform::InputFile& input) {
    return {input, wav.dataStart, sampleCount(wav), bytesPerSample(wav)};
}

std::uint64_t samplesInBlock(const SampleBlocks& data, std::uint64_t block) {
    return std::min<std::uint64_t>(BLOCK_SAMPLES, data.count - block * BLOCK_SAMPLES);
}

// Reads the block into the buffer and returns how many whole samples the
// input delivered. Whatever it did not deliver is left as zero bytes.
std::uint64_t loadBlock(SampleBlocks& data, std::uint64_t block) {
    auto& buffer = blockBuffer();
    // At most one block: it fits the block buffer.
    const auto wanted = static_cast<std::size_t>(samplesInBlock(data, block) * data.width);
    platform::seekInput(data.input, data.dataStart + block * BLOCK_SAMPLES * data.width);
    const std::size_t delivered = platform::readInput(data.input, buffer.data(), wanted);
    std::fill(buffer.begin() + delivered, buffer.begin() + wanted, 0);
    data.loadedBlock = block;
    return delivered / data.width;
}

void ensureLoaded(SampleBlocks& data, std::uint64_t block) {
    if (block != data.loadedBlock) loadBlock(data, block);
}

// The raw value of the sample at index in the block buffer. Width is the
// number of bytes per sample, so each loop below is compiled once per width.
template <std::uint32_t Width>
std::int32_t sampleIn(const std::uint8_t* buffer, std::uint64_t index) {
    if constexpr (Width == 1) {
        return buffer[index];
    } else {
        return static_cast<std::int16_t>(loadU16(buffer + 2 * index));
    }
}

template <std::uint32_t Width>
std::uint16_t amplitudeIn(const std::uint8_t* buffer, std::uint64_t index) {
    return sampleAmplitude(sampleIn<Width>(buffer, index), Width * 8);
}

template <std::uint32_t Width>
int classIn(const std::uint8_t* buffer, std::uint64_t index) {
    return signClass(sampleIn<Width>(buffer, index), Width * 8);
}

// The first index of [begin, end), in the direction Step (+1 or -1), for
// which matches holds. Runs of samples are taken in that direction, but each
// is first tested as a whole, upwards and without an early exit: a loop the
// compiler can vectorise. Only a run that holds a match is walked.
template <int Step, typename Matches>
std::optional<std::uint64_t> firstMatch(std::uint64_t begin, std::uint64_t end, Matches matches) {
    constexpr std::uint64_t RUN = 256;
    for (std::uint64_t done = 0; done < end - begin; done += RUN) {
        const std::uint64_t length = std::min(RUN, end - begin - done);
        const std::uint64_t low = Step > 0 ? begin + done : end - done - length;
        unsigned any = 0;
        for (std::uint64_t i = low; i < low + length; ++i) any |= matches(i) ? 1u : 0u;
        if (any == 0) continue;
        for (std::uint64_t k = 0;; ++k) {
            const std::uint64_t i = Step > 0 ? low + k : low + length - 1 - k;
            if (matches(i)) return i;
        }
    }
    return std::nullopt;
}

template <std::uint32_t Width>
std::uint16_t highestAmplitude(const std::uint8_t* buffer, std::uint64_t count) {
    std::uint16_t highest = 0;
    for (std::uint64_t i = 0; i < count; ++i) highest = std::max(highest, amplitudeIn<Width>(buffer, i));
    return highest;
}

// Blocks without a trigger sample, the usual case, take one pass each.
template <std::uint32_t Width>
bool scanBlocks(ConversionJob& job, std::uint16_t level, SampleBlocks& data) {
    const std::uint8_t* buffer = blockBuffer().data();
    job.maxAmplitude = 0;
    for (std::uint64_t block = 0; block * BLOCK_SAMPLES < data.count; ++block) {
        const std::uint64_t delivered = loadBlock(data, block);
        const std::uint16_t blockHighest = highestAmplitude<Width>(buffer, delivered);
        if (blockHighest >= level) {
            const std::uint64_t trigger =
                *firstMatch<+1>(0, delivered, [&](std::uint64_t i) { return amplitudeIn<Width>(buffer, i) >= level; });
            job.maxAmplitude = std::max(job.maxAmplitude, highestAmplitude<Width>(buffer, trigger + 1));
            job.triggerIndex = static_cast<std::uint32_t>(block * BLOCK_SAMPLES + trigger);
            return true;
        }
        job.maxAmplitude = std::max(job.maxAmplitude, blockHighest);
        // A short read ends the data.
        if (delivered < samplesInBlock(data, block)) break;
    }
    return false;
}

// Walks from the sample at `from` in the direction Step (+1 or -1) and
// returns the first position whose sign class differs from the sample
// visited just before it, which is the first one outside the class of
// `from`. Each block on the way is loaded once. Positions are unsigned:
// stepping down from 0 wraps beyond the count and ends the walk.
template <std::uint32_t Width, int Step>
std::optional<std::uint64_t> firstClassChange(SampleBlocks& data, std::uint64_t from) {
    const std::uint8_t* buffer = blockBuffer().data();
    ensureLoaded(data, from / BLOCK_SAMPLES);
    const int walkClass = classIn<Width>(buffer, from % BLOCK_SAMPLES);
    for (std::uint64_t position = from; position < data.count;) {
        const std::uint64_t block = position / BLOCK_SAMPLES;
        ensureLoaded(data, block);
        // The samples of this block from position on, in the walk's direction.
        const std::uint64_t index = position % BLOCK_SAMPLES;
        const std::uint64_t begin = Step > 0 ? index : 0;
        const std::uint64_t end = Step > 0 ? samplesInBlock(data, block) : index + 1;
        const std::optional<std::uint64_t> other =
            firstMatch<Step>(begin, end, [&](std::uint64_t i) { return classIn<Width>(buffer, i) != walkClass; });
        if (other) return block * BLOCK_SAMPLES + *other;
        position = Step > 0 ? (block + 1) * BLOCK_SAMPLES : block * BLOCK_SAMPLES - 1;
    }
    return std::nullopt;
}

template <std::uint32_t Width>
void searchCrossing(ConversionJob& job, SampleBlocks& data) {
    const std::uint64_t trigger = job.triggerIndex;
    const std::uint64_t n = data.count;
    // Backward from the sample behind the trigger (the trigger itself when it
    // is the last one): the output starts at the sample before the change.
    const std::uint64_t behind = trigger + 1 < n ? trigger + 1 : trigger;
    std::optional<std::uint64_t> start = firstClassChange<Width, -1>(data, behind);
    // Only a run of one class up to the trigger looks further behind it.
    if (!start && trigger + 2 < n) {
        const std::optional<std::uint64_t> change = firstClassChange<Width, +1>(data, trigger + 1);
        if (change) start = *change - 1;
    }
    job.crossingFound = start.has_value();
    if (!start) start = trigger + 3 <= n ? n - 2 : trigger + 1;
    job.cutSamples = static_cast<std::uint32_t>(*start);
}

}  // namespace

std::uint16_t sampleAmplitude(std::int32_t sample, int bitsPerSample) {
    const std::int32_t silence = bitsPerSample == 16 ? 0 : 128;
    return static_cast<std::uint16_t>(std::abs(sample - silence));
}

std::uint16_t fullScale(int bitsPerSample) { return bitsPerSample == 16 ? 32767 : 127; }

int signClass(std::int32_t sample, int bitsPerSample) {
    // 16-bit data centre on -1, the value that the writer turns into
    // silence. The widths number their outer classes in opposite
    // directions; only equality within one width is ever used.
    if (bitsPerSample == 16) return (sample > -1) - (sample < -1);
    return (sample < 128) - (sample > 128);
}

bool scanForTrigger(ConversionJob& job, const Settings& settings, platform::InputFile& input) {
    SampleBlocks data = blocksOf(job.wav, input);
    if (isSixteenBit(job.wav)) return scanBlocks<2>(job, settings.triggerLevel16, data);
    return scanBlocks<1>(job, settings.triggerLevel8, data);
}

void findZeroCrossing(ConversionJob& job, platform::InputFile& input) {
    SampleBlocks data = blocksOf(job.wav, input);
    if (isSixteenBit(job.wav)) {
        searchCrossing<2>(job, data);
    } else {
        searchCrossing<1>(job, data);
    }
}

bool findSampleStart(ConversionJob& job, const Settings& settings, platform::InputFile& input) {
    job.maxAmplitude = 0;
    job.crossingFound = false;
    if (settings.idiotMode || job.loopDetected) {
        // Such samples are copied whole: nothing is read, nothing cut.
        job.crossingFound = true;
        job.cutSamples = 0;
        job.cutBytes = 0;
    } else {
        if (!scanForTrigger(job, settings, input)) return false;
        findZeroCrossing(job, input);
        job.cutBytes = job.cutSamples * bytesPerSample(job.wav);
    }
    return true;
}
