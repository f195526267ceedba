#include "analysis/trim.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>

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
    // What the trigger scan saw of the blocks it passed, all of them whole,
    // so that the zero-crossing search need not read them again: the blocks
    // [0, scannedBlocks), and for each sign class (index class + 1) one past
    // the last of them whose lowest or highest sample is of that class, 0
    // for none.
    std::uint64_t scannedBlocks = 0;
    std::array<std::uint64_t, 3> pastLastWithEnd{};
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

// What one pass over samples tells: the highest amplitude, and the sign
// classes of the lowest and of the highest value (bit class + 1).
struct Summary {
    std::uint16_t highest = 0;
    unsigned outerClasses = 0;
};

unsigned classBit(int signClassOf) { return 1u << (signClassOf + 1); }

// A sample in the host's own order where that is the file's (little-endian):
// a plain load, which the vectoriser takes where it may not see through the
// bytes put together.
template <std::uint32_t Width, typename Value>
Value hostSampleIn(const std::uint8_t* buffer, std::uint64_t index) {
    if constexpr (Width == 2 && std::endian::native == std::endian::little) {
        Value value;
        std::memcpy(&value, buffer + 2 * index, sizeof value);
        return value;
    } else {
        return static_cast<Value>(sampleIn<Width>(buffer, index));
    }
}

// The amplitude is highest at one of the two ends, and the classes follow
// the order of the values: all samples are of one class exactly when both
// ends are. So the loop takes only minimum and maximum, in the samples' own
// type and without a branch, which the compiler vectorises; LANES of each
// side by side (64 bytes' worth) keep several vectors going at once instead
// of one chain of dependent steps.
template <std::uint32_t Width>
Summary summarise(const std::uint8_t* buffer, std::uint64_t count) {
    using Value = std::conditional_t<Width == 1, std::uint8_t, std::int16_t>;
    using Limits = std::numeric_limits<Value>;
    constexpr int BITS = Width * 8;
    constexpr std::size_t LANES = 64 / Width;
    if (count == 0) return {};
    std::array<Value, LANES> lowest;
    std::array<Value, LANES> highest;
    lowest.fill(Limits::max());
    highest.fill(Limits::min());
    std::uint64_t i = 0;
    for (; count - i >= LANES; i += LANES) {
        for (std::size_t lane = 0; lane < LANES; ++lane) {
            const Value sample = hostSampleIn<Width, Value>(buffer, i + lane);
            lowest[lane] = std::min(lowest[lane], sample);
            highest[lane] = std::max(highest[lane], sample);
        }
    }
    for (; i < count; ++i) {
        const Value sample = hostSampleIn<Width, Value>(buffer, i);
        lowest[0] = std::min(lowest[0], sample);
        highest[0] = std::max(highest[0], sample);
    }
    const Value low = *std::min_element(lowest.begin(), lowest.end());
    const Value high = *std::max_element(highest.begin(), highest.end());
    Summary summary;
    summary.highest = std::max(sampleAmplitude(low, BITS), sampleAmplitude(high, BITS));
    summary.outerClasses = classBit(signClass(low, BITS)) | classBit(signClass(high, BITS));
    return summary;
}

void noteScannedBlock(SampleBlocks& data, std::uint64_t block, unsigned outerClasses) {
    for (std::size_t index = 0; index < data.pastLastWithEnd.size(); ++index) {
        if ((outerClasses & (1u << index)) != 0) data.pastLastWithEnd[index] = block + 1;
    }
    data.scannedBlocks = block + 1;
}

// One past the last scanned block that holds a sample of another class
// than walkClass, which is one with an end of another class; 0 for none.
std::uint64_t pastLastOtherClass(const SampleBlocks& data, int walkClass) {
    std::uint64_t last = 0;
    for (std::size_t index = 0; index < data.pastLastWithEnd.size(); ++index) {
        if (static_cast<int>(index) != walkClass + 1) last = std::max(last, data.pastLastWithEnd[index]);
    }
    return last;
}

// Blocks without a trigger sample, the usual case, take one pass each. A
// block that delivers no sample holds no trigger, not even for level 0.
template <std::uint32_t Width>
bool scanBlocks(ConversionJob& job, std::uint16_t level, SampleBlocks& data) {
    const std::uint8_t* buffer = blockBuffer().data();
    job.maxAmplitude = 0;
    for (std::uint64_t block = 0; block * BLOCK_SAMPLES < data.count; ++block) {
        const std::uint64_t delivered = loadBlock(data, block);
        const Summary summary = summarise<Width>(buffer, delivered);
        if (delivered > 0 && summary.highest >= level) {
            const std::uint64_t trigger =
                *firstMatch<+1>(0, delivered, [&](std::uint64_t i) { return amplitudeIn<Width>(buffer, i) >= level; });
            job.maxAmplitude = std::max(job.maxAmplitude, summarise<Width>(buffer, trigger + 1).highest);
            job.triggerIndex = static_cast<std::uint32_t>(block * BLOCK_SAMPLES + trigger);
            return true;
        }
        job.maxAmplitude = std::max(job.maxAmplitude, summary.highest);
        // A short read ends the data.
        if (delivered < samplesInBlock(data, block)) break;
        noteScannedBlock(data, block, summary.outerClasses);
    }
    return false;
}

// Walks from the sample at `from` in the direction Step (+1 or -1) and
// returns the first position whose sign class differs from the sample
// visited just before it, which is the first one outside the class of
// `from`. Each block on the way is loaded once; downwards, the walk jumps
// over the scanned blocks that hold only the class of `from`. Positions are
// unsigned: stepping down from 0 wraps beyond the count and ends the walk.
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
        if (Step < 0 && block == data.scannedBlocks) {
            const std::uint64_t pastNearest = pastLastOtherClass(data, walkClass);
            if (pastNearest == 0) return std::nullopt;
            position = pastNearest * BLOCK_SAMPLES - 1;
        } else {
            position = Step > 0 ? (block + 1) * BLOCK_SAMPLES : block * BLOCK_SAMPLES - 1;
        }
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

bool scanData(ConversionJob& job, const Settings& settings, SampleBlocks& data) {
    if (isSixteenBit(job.wav)) return scanBlocks<2>(job, settings.triggerLevel16, data);
    return scanBlocks<1>(job, settings.triggerLevel8, data);
}

void searchData(ConversionJob& job, SampleBlocks& data) {
    if (isSixteenBit(job.wav)) {
        searchCrossing<2>(job, data);
    } else {
        searchCrossing<1>(job, data);
    }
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
    return scanData(job, settings, data);
}

void findZeroCrossing(ConversionJob& job, platform::InputFile& input) {
    SampleBlocks data = blocksOf(job.wav, input);
    searchData(job, data);
}

bool findSampleStart(ConversionJob& job, const Settings& settings, platform::InputFile& input) {
    job.maxAmplitude = 0;
    job.crossingFound = false;
    // Frames behind a stored loop never sound: the trim sees the data up to
    // the loop's end.
    if (hasStoredLoop(job) && !settings.idiotMode) {
        job.wav.dataSize = std::min<std::int64_t>(job.wav.dataSize, std::int64_t{job.storedLoop.end} * bytesPerSample(job.wav));
    }
    if (settings.idiotMode || job.loopDetected) {
        // Such samples are copied whole: nothing is read, nothing cut.
        job.crossingFound = true;
        job.cutSamples = 0;
        job.cutBytes = 0;
    } else {
        // One view of the data for both steps: the search uses what the scan saw.
        SampleBlocks data = blocksOf(job.wav, input);
        if (!scanData(job, settings, data)) return false;
        searchData(job, data);
        // The cut never reaches into a stored loop.
        if (hasStoredLoop(job)) job.cutSamples = std::min(job.cutSamples, job.storedLoop.start);
        job.cutBytes = job.cutSamples * bytesPerSample(job.wav);
    }
    return true;
}
