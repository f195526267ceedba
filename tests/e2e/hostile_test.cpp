// Hostile folders: whatever a folder holds, the run ends, every input stays
// as it was, no temporary file is left, and the batch goes on.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#endif

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/converter_run.h"
#include "support/scratch_dir.h"
#include "support/wav_builder.h"

namespace fs = std::filesystem;

namespace {

// A checksum of the whole file, read in large pieces: inputs here reach 2 GiB.
std::size_t checksum(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string piece(1 << 20, '\0');
    std::size_t sum = 0;
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
        sum = sum * 31 + std::hash<std::string_view>{}(std::string_view(piece.data(), static_cast<std::size_t>(in.gcount())));
    }
    return sum;
}

std::map<std::string, std::size_t> snapshot(const fs::path& folder) {
    std::map<std::string, std::size_t> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file() && !entry.is_symlink()) files[entry.path().filename().string()] = checksum(entry.path());
    }
    return files;
}

// Runs the converter on every file of the folder and checks what must hold
// for any input; returns the run's output.
std::string runOnHostileFolder(const fs::path& folder, const std::vector<std::string>& environment = {}) {
    writeFile(folder / "ZZGOOD.WAV", convertingWav());
    const std::map<std::string, std::size_t> before = snapshot(folder);
    const RunResult run = runKrivelan(folder, {"*"}, environment);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_FALSE(hasTemporaryFile(folder));
    const std::map<std::string, std::size_t> after = snapshot(folder);
    for (const auto& [name, sum] : before) {
        const auto found = after.find(name);
        EXPECT_TRUE(found != after.end()) << name << " was removed";
        if (found != after.end()) {
            EXPECT_EQ(found->second, sum) << name << " was changed";
        }
    }
    EXPECT_NE(run.output.find("ZZGOOD.WAV"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(folder / "ZZGOOD.XI")) << "the batch went on";
    return run.output;
}

// A file of the given length that holds head at its start, tail at its end
// and zero bytes (not stored on disk) between them.
void writeSparseFile(const fs::path& path, const Bytes& head, std::uint64_t length, const Bytes& tail = {}) {
    writeFile(path, head);
    fs::resize_file(path, length - tail.size());
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
}

void setU32(Bytes& bytes, std::size_t offset, std::uint64_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

TEST(Hostile, EveryTruncationOfAValidWav) {
    ScratchDir dir;
    const Bytes wav = convertingWav();
    for (std::size_t length = 0; length <= 64; ++length) {
        const std::string name = std::to_string(length) + ".WAV";
        writeFile(dir / name, Bytes(wav.begin(), wav.begin() + static_cast<std::ptrdiff_t>(length)));
    }
    runOnHostileFolder(dir.path);
}

TEST(Hostile, BrokenSizesAndFrames) {
    ScratchDir dir;
    WavLayout hugeFormat;
    hugeFormat.data = samples16({1, 2, 3});
    Bytes bytes = buildWav(hugeFormat);
    setU32(bytes, 16, 0xFFFFFFFFu);
    writeFile(dir / "FMTSIZE.WAV", bytes);

    // Chunk sizes that add up past 2^32 and would wrap a 32-bit position.
    WavLayout wrapping;
    wrapping.chunksBefore = {{"junk", Bytes(8, 0)}};
    wrapping.data = samples16({1, 2});
    bytes = buildWav(wrapping);
    setU32(bytes, 40, 0xFFFFFFF0u);
    writeFile(dir / "WRAP.WAV", bytes);

    for (std::uint16_t align : {std::uint16_t{0}, std::uint16_t{65535}}) {
        WavLayout frames;
        frames.blockAlign = align;
        frames.data = samples16({5000, 1, 2, 5000, 3});
        writeFile(dir / ("ALIGN" + std::to_string(align) + ".WAV"), buildWav(frames));
    }
    WavLayout odd;
    odd.data = Bytes{1, 2, 3, 4, 5, 6, 7};
    writeFile(dir / "ODD16.WAV", buildWav(odd));
    WavLayout claims;
    claims.bitsPerSample = 8;
    claims.data = Bytes(10, 200);
    claims.dataSizeField = 0xFFFFFFF0u;
    writeFile(dir / "CLAIMS.WAV", buildWav(claims));
    runOnHostileFolder(dir.path);
}

TEST(Hostile, HugeFilesEndQuickly) {
    ScratchDir dir;
    // A RIFF size near 2^31: a sparse file of that length whose data chunk
    // stands behind a huge stepped-over chunk.
    Bytes head = wav16({});
    head.resize(36);
    appendText(head, "LIST");
    const std::uint64_t length = (1ull << 31) - 64;
    appendU32(head, static_cast<std::uint32_t>(length - 44 - 40));
    setU32(head, 4, length - 8);
    Bytes tail;
    appendText(tail, "data");
    appendU32(tail, 32);
    tail.resize(40, 0x40);
    writeSparseFile(dir / "NEAR2G.WAV", head, length, tail);
    // A valid header with a gigabyte of zero bytes behind the format chunk.
    Bytes zeros = wav16({});
    zeros.resize(36);
    const std::uint64_t zeroLength = 1ull << 30;
    setU32(zeros, 4, zeroLength - 8);
    writeSparseFile(dir / "ZEROS.WAV", zeros, zeroLength);
    const std::string output = runOnHostileFolder(dir.path);
    EXPECT_NE(output.find("no data chunk found - drop me a mail please!"), std::string::npos);
}

#ifndef _WIN32
TEST(Hostile, StrangeNamesAndEntries) {
    ScratchDir dir;
    for (const char* name : {"caf\xc3\xa9.wav", "bad\xff\xfe.wav", "new\nline.wav", "-1", "-rf.wav", "esc\x1b[2J.wav"}) {
        writeFile(dir / name, convertingWav());
    }
    fs::create_directory(dir / "folder.wav");
    ASSERT_EQ(mkfifo((dir / "fifo.wav").c_str(), 0600), 0);
    fs::create_symlink("nowhere.wav", dir / "dangling.wav");
    const std::string output = runOnHostileFolder(dir.path);
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << "a name never sends terminal commands";
    EXPECT_TRUE(fs::is_regular_file(dir / "NEW\nLINE.XI"));
    EXPECT_TRUE(fs::is_regular_file(dir / "-1.XI"));
    EXPECT_TRUE(fs::is_regular_file(dir / "CAF\xc3\xa9.XI"));
}
#endif

#ifdef FAIL_READ_SHIM
// Reads fail from byte 100 on: behind the trigger (the sample data are cut
// short) or before it (the trim scan itself reads nothing more, which is no
// finding of silence). Either way the file gets the read message and an
// earlier XI file stays as it was.
TEST(Hostile, ReadThatFailsMidwayLeavesNoFile) {
    ScratchDir dir;
    std::vector<int> lateTrigger(200, -1);
    lateTrigger.insert(lateTrigger.end(), 2000, 12000);
    writeFile(dir / "FAILREAD.WAV", convertingWav({.loudSamples = 2000}));
    writeFile(dir / "FAILREAD2.WA", wav16(lateTrigger));
    for (const char* name : {"FAILREAD.XI", "FAILREAD2.XI"}) writeFile(dir / name, {'o', 'l', 'd'});
    const std::string output =
        runOnHostileFolder(dir.path, {std::string("LD_PRELOAD=") + FAIL_READ_SHIM, "ASAN_OPTIONS=verify_asan_link_order=0"});
    for (const char* name : {"FAILREAD", "FAILREAD2"}) {
        const std::size_t line = output.find(std::string(name) + ".");
        ASSERT_NE(line, std::string::npos) << output;
        const std::size_t below = output.find('\n', line) + 1;
        EXPECT_EQ(output.substr(below, output.find('\n', below) - below), "                       can't read WAV file!")
            << output;
        EXPECT_EQ(readFile(dir / (std::string(name) + ".XI")), (Bytes{'o', 'l', 'd'})) << "the earlier file stays as it was";
    }
}
#endif

#ifdef FAIL_WRITE_SHIM
// Writes of the XI file through the real file layer that fail (a full disk,
// an I/O error, once or for good) or fall short. A failure gives the write
// message, leaves an earlier XI file as it was and no temporary file; short
// writes are resumed with the bytes that remain.
TEST(Hostile, FailedAndShortWritesOfTheXiFile) {
    std::vector<int> samples(10, -1);
    for (int i = 0; i < 150000; ++i) samples.push_back(3000 + i % 1000);
    const Bytes large = wav16(samples);  // 300 KB of XI data: three pieces of the write-behind buffer
    samples.resize(110);
    const Bytes small = wav16(samples);
    ScratchDir reference;
    writeFile(reference / "SMALL.WAV", small);
    writeFile(reference / "LARGE.WAV", large);
    ASSERT_EQ(runKrivelan(reference.path, {"*.WAV"}).exitStatus, 0);

    struct Case {
        const char* what;
        bool large;
        std::vector<std::string> settings;
        bool fails;
    };
    const Case cases[] = {
        {"disk full from the first byte", false, {"SHIM_WRITE_FAIL_AT=0"}, true},
        {"disk full within the file", false, {"SHIM_WRITE_FAIL_AT=100"}, true},
        {"disk full from the first byte, in the first piece", true, {"SHIM_WRITE_FAIL_AT=0"}, true},
        {"I/O error within the second piece", true, {"SHIM_WRITE_FAIL_AT=200000", "SHIM_WRITE_ERROR=EIO"}, true},
        {"one passing I/O error at the second piece", true,
         {"SHIM_WRITE_FAIL_AT=131072", "SHIM_WRITE_FAILURES=1", "SHIM_WRITE_ERROR=EIO"}, true},
        {"7 bytes a write at most", false, {"SHIM_WRITE_MOST=7"}, false},
        {"1000 bytes a write at most", true, {"SHIM_WRITE_MOST=1000"}, false},
    };
    const std::string cantWrite = "\n                       can't write XI file!\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string name = c.large ? "LARGE" : "SMALL";
        writeFile(dir / (name + ".WAV"), c.large ? large : small);
        writeFile(dir / (name + ".XI"), {'o', 'l', 'd'});
        std::vector<std::string> environment = c.settings;
        environment.push_back(std::string("LD_PRELOAD=") + FAIL_WRITE_SHIM);
        environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
        const RunResult run = runKrivelan(dir.path, {name + ".WAV"}, environment);
        EXPECT_EQ(run.exitStatus, 0);
        const std::size_t message = run.output.find(cantWrite);
        EXPECT_EQ(message != std::string::npos, c.fails) << run.output;
        if (message != std::string::npos) {
            EXPECT_EQ(run.output.find(cantWrite, message + 1), std::string::npos) << "once";
        }
        const Bytes expected = c.fails ? Bytes{'o', 'l', 'd'} : readFile(reference / (name + ".XI"));
        const Bytes xi = readFile(dir / (name + ".XI"));
        EXPECT_TRUE(xi == expected) << xi.size() << " bytes, not the " << expected.size() << " expected";
        EXPECT_EQ(listFolder(dir.path), (std::vector<std::string>{name + ".WAV", name + ".XI"}));
    }
}
#endif

#ifndef _WIN32
namespace {

constexpr std::uint64_t BIG_LENGTH = 1ull << 30;

// 8-bit zero bytes reach every level at once (mono ones for the converter,
// stereo ones that krivelan-pack mixes to mono): the whole gigabyte is
// written, which takes long enough to interrupt.
void writeBigWav(const ScratchDir& dir, std::uint16_t channels = 1) {
    WavLayout layout;
    layout.channels = channels;
    layout.bitsPerSample = 8;
    writeSparseFile(dir / "BIG.WAV", wavHeader(layout, BIG_LENGTH - 44), BIG_LENGTH);
    writeFile(dir / "BIG.XI", {'o', 'l', 'd'});
}

}  // namespace

// An interrupted run on a terminal gives it its colours back; into a pipe it
// writes no escape sequence. krivelan-pack's too, in a file it changes.
TEST(Hostile, InterruptedConversionLeavesNoPartialFile) {
    const struct {
        Program program;
        int signal;
        ConverterStdout stdoutTo;
    } cases[] = {{Program::Converter, SIGINT, ConverterStdout::Pipe}, {Program::Converter, SIGTERM, ConverterStdout::Pipe},
                 {Program::Converter, SIGINT, ConverterStdout::Terminal}, {Program::Pack, SIGINT, ConverterStdout::Pipe},
                 {Program::Pack, SIGTERM, ConverterStdout::Pipe}, {Program::Pack, SIGINT, ConverterStdout::Terminal}};
    for (const auto& [program, signal, stdoutTo] : cases) {
        SCOPED_TRACE(testing::Message() << (program == Program::Pack ? "krivelan-pack" : "krivelan") << ", signal "
                                        << signal << (stdoutTo == ConverterStdout::Pipe ? ", pipe" : ", terminal"));
        ScratchDir dir;
        writeBigWav(dir, program == Program::Pack ? 2 : 1);
        ConverterProcess converter =
            startConverter({.folder = dir.path, .program = program, .arguments = {"BIG.WAV"}, .stdoutTo = stdoutTo});
        ASSERT_TRUE(converter.started);
        EXPECT_TRUE(waitUntilOutputUnderWay(converter, dir.path)) << "the output was never seen under way";
        signalConverter(converter, signal);
        const RunResult run = finishConverter(converter);
        EXPECT_EQ(run.endingSignal, signal) << "the converter ended by the signal, exit status " << run.exitStatus;
        EXPECT_FALSE(hasTemporaryFile(dir.path));
        EXPECT_EQ(readFile(dir / "BIG.XI"), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(fs::file_size(dir / "BIG.WAV"), BIG_LENGTH);
        if (stdoutTo == ConverterStdout::Pipe) {
            EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
        } else {
            EXPECT_TRUE(run.output.ends_with("\x1b[0m")) << run.output;
        }
    }
}

// Started with SIGHUP ignored (as nohup starts it), the converter goes on
// when the terminal hangs up; SIGTERM still ends it, with its cleanup.
TEST(Hostile, SignalIgnoredAtStartStaysIgnored) {
    ScratchDir dir;
    writeBigWav(dir);
    std::signal(SIGHUP, SIG_IGN);  // passed on to the converter
    ConverterProcess converter =
        startConverter({.folder = dir.path, .arguments = {"BIG.WAV"}, .stdoutTo = ConverterStdout::Discarded});
    std::signal(SIGHUP, SIG_DFL);
    ASSERT_TRUE(converter.started);
    EXPECT_TRUE(waitUntilOutputUnderWay(converter, dir.path)) << "the output was never seen under way";
    signalConverter(converter, SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(converterEnded(converter)) << "SIGHUP ended the converter";
    signalConverter(converter, SIGTERM);
    const RunResult run = finishConverter(converter);
    EXPECT_EQ(run.endingSignal, SIGTERM) << "exit status " << run.exitStatus;
    EXPECT_FALSE(hasTemporaryFile(dir.path));
}
#endif
