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
#include "support/memory_files.h"
#include "support/wav_builder.h"

namespace {

struct ReadLog {
    const platform::InputSource* wrapped = nullptr;
    unsigned reads = 0;
    bool pastTheEnd = false;
};
ReadLog readLog;

std::size_t loggedRead(const platform::InputFile& file, std::uint8_t* buffer, std::size_t count,
                       std::uint64_t offset) {
    ++readLog.reads;
    if (offset + count > file.length) readLog.pastTheEnd = true;
    return readLog.wrapped->readAt(file, buffer, count, offset);
}

void loggedClose(const platform::InputFile& file) { readLog.wrapped->close(file); }

const platform::InputSource LOGGED_SOURCE = {loggedRead, loggedClose};

const console::Renderer NO_SCREEN = {
    [](int, int) {}, [] {}, [](int) {}, [](int, int) {}, [](std::u32string_view) {}, [] {}, [] {}, [] {},
};

ReadLog convertLogged(const Bytes& file, const Settings& settings = {}) {
    console::initConsole(NO_SCREEN, 80, 25);
    ConversionJob job;
    job.foundName.assign("PIANO.WAV");
    job.realName.assign("PIANO.WAV");
    platform::InputFile input;
    openMemoryInput(input, file);
    readLog = {input.source};
    input.source = &LOGGED_SOURCE;
    std::vector<std::uint8_t> sink;
    platform::OutputFile output = memoryOutput(sink);
    convertOpenedFile(job, settings, input, output);
    platform::closeInput(input);
    return readLog;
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
        const ReadLog log = convertLogged(c.file, c.settings);
        EXPECT_EQ(log.reads, 1u);
        EXPECT_FALSE(log.pastTheEnd);
    }
}

TEST(ReadCalls, NoReadOfALargeFileAsksBehindItsEnd) {
    // Silent up to the last samples: every block is scanned, and the
    // zero-crossing search walks back from the end.
    std::vector<int> samples(600'000, 0);
    samples[samples.size() - 3] = 20000;
    const ReadLog log = convertLogged(wav16(samples));
    EXPECT_GT(log.reads, 1u);
    EXPECT_FALSE(log.pastTheEnd);
}
