// XI files made in memory: sample data behind a few stand-in header bytes,
// taken through the header builder and the sample writer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "krivelan.h"
#include "little_endian.h"
#include "platform/platform.h"
#include "support/memory_files.h"
#include "support/wav_builder.h"
#include "xi/sample_writer.h"
#include "xi/xi_header.h"

// Odd on purpose: data read from the wrong place would be misaligned.
inline constexpr std::uint64_t DATA_START = 7;

struct XiSource {
    int bitsPerSample = 8;
    Bytes data;  // the sample data chunk's bytes
    std::uint32_t cutBytes = 0;
    bool crossingFound = false;
    bool idiotMode = false;
    bool loopDetected = false;
    std::optional<std::int64_t> dataSize = std::nullopt;  // default: all of data
    std::int32_t sampleRate = 44100;
    std::string name = "SAMPLE.WAV";
    StoredLoop storedLoop{};  // in frames of data; the cut counts whole frames of cutBytes
    double pitchShift = 0;
    std::size_t outputAhead = 0;  // bytes the output holds before the writer's
};

inline ConversionJob jobFor(const XiSource& source) {
    ConversionJob job;
    job.foundName.assign(source.name);
    job.wav.sampleRate = source.sampleRate;
    job.wav.bitsPerSample = static_cast<std::uint16_t>(source.bitsPerSample);
    job.wav.blockAlign = static_cast<std::uint16_t>(source.bitsPerSample / 8);
    job.wav.dataStart = DATA_START;
    job.wav.dataSize = source.dataSize.value_or(static_cast<std::int64_t>(source.data.size()));
    job.cutBytes = source.cutBytes;
    job.cutSamples = source.cutBytes / static_cast<std::uint32_t>(source.bitsPerSample / 8);
    job.crossingFound = source.crossingFound;
    job.loopDetected = source.loopDetected;
    job.storedLoop = source.storedLoop;
    job.pitchShift = source.pitchShift;
    return job;
}

inline Bytes inputBytes(const XiSource& source) {
    Bytes bytes(DATA_START + source.data.size(), 0x55);
    std::copy(source.data.begin(), source.data.end(), bytes.begin() + DATA_START);
    return bytes;
}

// What write puts into an output, once it is committed.
template <typename Write>
Bytes writtenBy(const Write& write) {
    Bytes sink;
    platform::OutputFile output = memoryOutput(sink);
    platform::createOutput(output, "SAMPLE.XI");
    write(output);
    platform::commitOutput(output, {});
    return sink;
}

// The writer alone, with dataSize trimmed as the finished header leaves it,
// behind source.outputAhead bytes that are left out of what it returns.
inline Bytes writtenData(const XiSource& source, ConversionJob& job) {
    const Bytes bytes = inputBytes(source);
    platform::InputFile input;
    openMemoryInput(input, bytes);
    job.wav.dataSize -= source.cutBytes;
    Settings settings;
    settings.idiotMode = source.idiotMode;
    const Bytes ahead(source.outputAhead, 0x33);
    Bytes written = writtenBy([&](platform::OutputFile& output) {
        platform::writeOutput(output, ahead.data(), ahead.size());
        writeSampleData(job, settings, input, output);
    });
    platform::closeInput(input);
    written.erase(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(std::min(ahead.size(), written.size())));
    return written;
}

inline Bytes writtenData(const XiSource& source) {
    ConversionJob job = jobFor(source);
    return writtenData(source, job);
}

// A whole XI file: the header as the driver builds and finishes it, then
// the data.
inline Bytes xiFile(const XiSource& source) {
    ConversionJob job = jobFor(source);
    buildXiHeader(job);
    const Bytes bytes = inputBytes(source);
    platform::InputFile input;
    openMemoryInput(input, bytes);
    Settings settings;
    settings.idiotMode = source.idiotMode;
    const Bytes written = writtenBy([&](platform::OutputFile& output) {
        finishXiHeader(job, output);
        writeSampleData(job, settings, input, output);
    });
    platform::closeInput(input);
    return written;
}

// Pseudo-random samples over the whole range of the width, the extremes and
// silence among them.
inline std::vector<int> noise(int bitsPerSample, std::size_t count, std::uint32_t seed = 1) {
    const int low = bitsPerSample == 16 ? -32768 : 0;
    const int span = bitsPerSample == 16 ? 65536 : 256;
    std::vector<int> values(count);
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        values[i] = low + static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(span));
    }
    const int extremes[] = {low, low + span - 1, bitsPerSample == 16 ? -1 : 128, bitsPerSample == 16 ? 0 : 127};
    for (std::size_t i = 0; i < std::size(extremes) && 2 * i + 1 < count; ++i) values[2 * i + 1] = extremes[i];
    return values;
}
