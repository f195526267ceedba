// The reads a file's conversion hands to its source, which are system calls
// for a file on disk: a file that fits the read-ahead buffer is read in one,
// whatever the stages ask for, and no read asks for bytes behind the file's
// end, where a call would deliver nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "console/console.h"
#include "driver/batch.h"
#include "platform/platform.h"
#include "support/counted_reads.h"
#include "support/memory_files.h"
#include "support/wav_builder.h"

namespace {

const console::Renderer NO_SCREEN = {
    [](int, int) {}, [] {}, [](int) {}, [](int, int) {}, [](std::u32string_view) {}, [] {}, [] {}, [] {},
};

struct Reads {
    unsigned calls;
    bool askedBehindTheEnd;
};

Reads convertCounted(const Bytes& file, const Settings& settings = {}) {
    console::initConsole(NO_SCREEN, 80, 25);
    ConversionJob job;
    job.foundName.assign("PIANO.WAV");
    job.realName.assign("PIANO.WAV");
    platform::InputFile input;
    openMemoryInput(input, file);
    const CountedReads counted(input);
    std::vector<std::uint8_t> sink;
    platform::OutputFile output = memoryOutput(sink);
    convertOpenedFile(job, settings, input, output);
    platform::closeInput(input);
    return {counted.reads, counted.askedBehindTheEnd};
}

// Silence, then a square wave of that level: 4096 bytes of 16-bit samples.
std::vector<int> smallSample(int level) {
    std::vector<int> samples(2026, -1);
    for (std::size_t i = 100; i < samples.size(); ++i) samples[i] = i % 20 < 10 ? level : -level;
    return samples;
}

}  // namespace

TEST(ReadCalls, ASmallFileIsReadInOneCall) {
    Settings idiot;
    idiot.idiotMode = true;
    std::vector<int> loop8(4052, 128 + 40);
    const struct {
        const char* what;
        Bytes file;
        Settings settings;
    } cases[] = {
        {"cut", wav16(smallSample(20000)), {}},
        {"too quiet", wav16(smallSample(100)), {}},
        {"idiot mode", wav16(smallSample(20000)), idiot},
        {"8-bit loop", wav8(loop8), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Reads reads = convertCounted(c.file, c.settings);
        EXPECT_EQ(reads.calls, 1u);
        EXPECT_FALSE(reads.askedBehindTheEnd);
    }
}

TEST(ReadCalls, NoReadOfALargeFileAsksBehindItsEnd) {
    // Silent up to the last samples: every block is scanned, and the
    // zero-crossing search walks back from the end.
    std::vector<int> samples(600'000, 0);
    samples[samples.size() - 3] = 20000;
    const Reads reads = convertCounted(wav16(samples));
    EXPECT_GT(reads.calls, 1u);
    EXPECT_FALSE(reads.askedBehindTheEnd);
}
