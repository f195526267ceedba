// krivelan-pack where a file cannot be opened, reads fail and writes fail or
// fall short: as with the converter, an earlier XI file stays as it was and
// no partial or temporary file is left; the exit status tells what failed.
// POSIX only: the failures come from permissions and preloaded shims;
// interrupts are tested with the converter's (hostile_test.cpp, and
// tests/platform/windows for Ctrl+C).
#ifndef _WIN32
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/converter_run.h"
#include "support/scratch_dir.h"
#include "support/wav_builder.h"

namespace {

const Bytes OLD = {'o', 'l', 'd'};

// Stereo 16-bit frames whose channels mean the samples given, each the left
// one and the right one a step apart from it.
WavLayout stereoOf(const std::vector<int>& samples) {
    WavLayout layout;
    layout.channels = 2;
    std::vector<int> channels;
    for (int sample : samples) {
        channels.push_back(sample - 1);
        channels.push_back(sample + 1);
    }
    layout.data = samples16(channels);
    return layout;
}

// quiet samples of -1, then loud ones of a swing around 5000.
std::vector<int> swing(std::size_t quiet, std::size_t loud) {
    std::vector<int> samples(quiet, -1);
    for (std::size_t k = 0; k < loud; ++k) samples.push_back(5000 + static_cast<int>(k % 1000));
    return samples;
}

std::vector<std::string> environmentWith(const char* shim, std::vector<std::string> settings = {}) {
    settings.push_back(std::string("LD_PRELOAD=") + shim);
    settings.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    return settings;
}

const std::string STEREO_CHANGE = "                       stereo: mixed to mono 16-bit";

}  // namespace

// A match that cannot be opened gets no row, as with the converter, but
// the run ends with status 1. Run unprivileged: root opens any file.
TEST(PackHostile, FileThatCannotBeOpenedEndsTheRunWithStatusOne) {
    ScratchDir dir;
    writeFile(dir / "LOCKED.WAV", buildWav(stereoOf(swing(10, 20))));
    writeFile(dir / "ZZGOOD.WAV", convertingWav());
    std::filesystem::permissions(dir / "LOCKED.WAV", std::filesystem::perms::none);
    ConverterProcess pack =
        startConverter({.folder = dir.path, .program = Program::Pack, .arguments = {"*.WAV"}, .unprivileged = true});
    const RunResult run = finishConverter(pack);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output, "\n\n    ZZGOOD.WAV   ──→   16 bit │ 44.1 kHz │    0 KB │ cutted samples:     9\n\n");
    std::filesystem::permissions(dir / "LOCKED.WAV", std::filesystem::perms::owner_all);
}

#ifdef FAIL_READ_SHIM
// Reads fail from byte 100 on: within the sample data behind the trigger,
// within the trim's scan before it, or in the chunk walk of the header. The
// file gets the read message where the converter gives it, an earlier XI
// file stays, the batch goes on, and the run ends with status 1.
TEST(PackHostile, ReadThatFailsMidwayLeavesNoFile) {
    WavLayout listed = stereoOf(swing(10, 2000));
    listed.chunksBefore = {{"LIST", Bytes(200, 'x')}};
    const struct {
        const char* what;
        Bytes file;
        std::vector<std::string> rows;  // behind the file's own
    } cases[] = {
        {"in the sample data", buildWav(stereoOf(swing(10, 2000))),
         {"                       can't read WAV file!", STEREO_CHANGE}},
        {"before the trigger", buildWav(stereoOf(swing(200, 2000))),
         {"                       can't read WAV file!", STEREO_CHANGE}},
        {"in the header", buildWav(listed), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        writeFile(dir / "FAILREAD.WAV", c.file);
        writeFile(dir / "FAILREAD.XI", OLD);
        writeFile(dir / "ZZGOOD.WAV", convertingWav());
        const RunResult run = runKrivelanPack(dir.path, {"*.WAV"}, environmentWith(FAIL_READ_SHIM));
        EXPECT_EQ(run.exitStatus, 1);
        const std::vector<std::string> rows = outputRows(run.output);
        ASSERT_EQ(rows.size(), 5 + c.rows.size()) << run.output;
        EXPECT_TRUE(rows[2].starts_with("    FAILREAD.WAV ──→")) << rows[2];
        EXPECT_EQ(std::vector<std::string>(rows.begin() + 3, rows.end() - 2), c.rows) << run.output;
        EXPECT_EQ(rows[rows.size() - 2], "    ZZGOOD.WAV   ──→   16 bit │ 44.1 kHz │    0 KB │ cutted samples:     9");
        EXPECT_EQ(readFile(dir / "FAILREAD.XI"), OLD) << "the earlier file stays as it was";
        EXPECT_EQ(listFolder(dir.path), (std::vector<std::string>{"FAILREAD.WAV", "FAILREAD.XI", "ZZGOOD.WAV", "ZZGOOD.XI"}));
    }
}
#endif

#ifdef FAIL_WRITE_SHIM
// Writes of the XI file of a changed file that fail (a full disk, an I/O
// error, once or for good) or fall short. A failure gives the write message
// once, ends the run with status 1 and leaves an earlier XI file as it was
// and no temporary file; short writes are resumed, and the XI file is the
// converter's of the mono samples.
TEST(PackHostile, FailedAndShortWritesOfTheXiFile) {
    const std::vector<int> samples = swing(10, 150000);  // 300 KB of XI data: three pieces of the write-behind buffer
    ScratchDir reference;
    writeFile(reference / "LARGE.WAV", wav16(samples));
    ASSERT_EQ(runKrivelan(reference.path, {"LARGE.WAV"}).exitStatus, 0);
    const Bytes expected = readFile(reference / "LARGE.XI");

    const struct {
        const char* what;
        std::vector<std::string> settings;
        bool fails;
    } cases[] = {
        {"disk full from the first byte", {"SHIM_WRITE_FAIL_AT=0"}, true},
        {"disk full within the header", {"SHIM_WRITE_FAIL_AT=100"}, true},
        {"I/O error within the second piece", {"SHIM_WRITE_FAIL_AT=200000", "SHIM_WRITE_ERROR=EIO"}, true},
        {"one passing I/O error at the second piece",
         {"SHIM_WRITE_FAIL_AT=131072", "SHIM_WRITE_FAILURES=1", "SHIM_WRITE_ERROR=EIO"}, true},
        {"1000 bytes a write at most", {"SHIM_WRITE_MOST=1000"}, false},
    };
    const std::string cantWrite = "\n                       can't write XI file!\n" + STEREO_CHANGE + "\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        writeFile(dir / "LARGE.WAV", buildWav(stereoOf(samples)));
        writeFile(dir / "LARGE.XI", OLD);
        const RunResult run = runKrivelanPack(dir.path, {"LARGE.WAV"}, environmentWith(FAIL_WRITE_SHIM, c.settings));
        EXPECT_EQ(run.exitStatus, c.fails ? 1 : 0);
        const std::size_t message = run.output.find(cantWrite);
        EXPECT_EQ(message != std::string::npos, c.fails) << run.output;
        if (message != std::string::npos) {
            EXPECT_EQ(run.output.find("can't write", message + cantWrite.size()), std::string::npos) << "once";
        }
        const Bytes xi = readFile(dir / "LARGE.XI");
        EXPECT_TRUE(xi == (c.fails ? OLD : expected)) << xi.size() << " bytes";
        EXPECT_EQ(listFolder(dir.path), (std::vector<std::string>{"LARGE.WAV", "LARGE.XI"}));
    }
}
#endif

#endif
