// krivelan-pack run in scratch folders: on a folder of files that the
// converter takes, that it refuses for their format, and that cannot be
// decoded, what krivelan-pack shows in a pipe and on a terminal and the XI
// files it leaves, set beside the converter's own runs on the same files and
// on mono WAV files of the changed samples; and its command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/aiff_builder.h"
#include "support/converter_run.h"
#include "support/scratch_dir.h"
#include "support/wav_builder.h"
#ifndef _WIN32
#include "console/console.h"
#include "support/tiny_terminal.h"
#include "utf8.h"
#endif

namespace fs = std::filesystem;

namespace {

// The row of a run's output that reports the file shown as `shown`.
std::string rowOf(const std::string& output, const std::string& shown) {
    std::string padded = shown;
    padded.resize(13, ' ');
    for (const std::string& row : outputRows(output)) {
        if (row.starts_with("    " + padded + "──→")) return row;
    }
    return "no row of " + shown;
}

// numerator / denominator to the nearest whole number, halves to the even
// one, clipped to 16 bits: in whole numbers, as a check of the decoding's
// floating point.
int halfToEven16(std::int64_t numerator, std::int64_t denominator) {
    std::int64_t quotient = numerator / denominator;
    std::int64_t remainder = numerator % denominator;
    if (remainder < 0) {
        --quotient;
        remainder += denominator;
    }
    if (2 * remainder > denominator || (2 * remainder == denominator && quotient % 2 != 0)) ++quotient;
    return static_cast<int>(std::clamp<std::int64_t>(quotient, -32768, 32767));
}

// A whole number that runs through a range of 2^bits values as k counts up,
// from -2^(bits-1) on: the swing of a sample's body.
std::int64_t swingValue(int k, int bits, int seed) {
    const std::int64_t range = std::int64_t{1} << bits;
    return (static_cast<std::int64_t>(k) * 7919 + seed * 104729) % range - range / 2;
}

// A file that krivelan-pack changes, and the mono samples its converter's
// copy holds: the copy is the mono WAV of them, 16-bit, or 8-bit as WAV
// stores it where the samples are kept.
struct ChangedSound {
    Bytes file{};
    std::vector<int> samples{};
    std::int32_t rate = 44100;
    int copyBits = 16;
};

Bytes copyWav(const ChangedSound& sound) {
    return sound.copyBits == 8 ? wav8(sound.samples, sound.rate) : wav16(sound.samples, sound.rate);
}

void append24(Bytes& bytes, std::int64_t value) {
    for (int shift = 0; shift < 24; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Stereo 24-bit frames: six of nearly silence, a loud one, the means that
// lie halfway between two 16-bit steps (either way from zero), those at full
// scale that must be clipped, and a swing through the whole range.
ChangedSound stereo24(WavLayout layout, int seed) {
    std::vector<std::pair<std::int64_t, std::int64_t>> frames(6, {-256, -256});
    frames.insert(frames.end(), {{0x300000, 0x300000}, {256, 0}, {768, 0}, {1280, 0}, {-256, 0}, {-768, 0},
                                 {0x7FFFFF, 0x7FFFFF}, {-0x800000, -0x800000}, {0x7FFFFF, -0x800000}});
    for (int k = 0; k < 100; ++k) frames.emplace_back(swingValue(k, 24, seed), swingValue(k, 24, seed + 1));
    ChangedSound sound{.rate = layout.sampleRate};
    layout.channels = 2;
    layout.bitsPerSample = 24;
    for (const auto& [left, right] : frames) {
        append24(layout.data, left);
        append24(layout.data, right);
        sound.samples.push_back(halfToEven16(left + right, 512));
    }
    sound.file = buildWav(layout);
    return sound;
}

// Mono 32-bit float samples, whole multiples of 1/65536 so that each stands
// on or halfway between 16-bit steps; beyond full scale, infinite and NaN.
ChangedSound float32() {
    std::vector<std::int64_t> halfSteps(6, -2);
    halfSteps.insert(halfSteps.end(), {26214, 1, 3, 5, -1, -3, 65536, -65536});
    for (int k = 0; k < 100; ++k) halfSteps.push_back(swingValue(k, 17, 3));
    ChangedSound sound{.rate = 48000};
    WavLayout layout;
    layout.formatTag = 3;
    layout.bitsPerSample = 32;
    layout.sampleRate = sound.rate;
    const auto appendFloat = [&](float value) {
        std::uint32_t word;
        std::memcpy(&word, &value, sizeof word);
        appendU32(layout.data, word);
    };
    for (std::int64_t half : halfSteps) {
        appendFloat(static_cast<float>(half) / 65536.0f);
        sound.samples.push_back(halfToEven16(half, 2));
    }
    const struct {
        float value;
        int sample;
    } beyond[] = {{1.5f, 32767}, {-1.5f, -32768}, {std::numeric_limits<float>::infinity(), 32767},
                  {std::numeric_limits<float>::quiet_NaN(), 0}, {0.25f, 8192}};
    for (const auto& [value, sample] : beyond) {
        appendFloat(value);
        sound.samples.push_back(sample);
    }
    sound.file = buildWav(layout);
    return sound;
}

// A-law bytes and the 16-bit values SoX decodes them to.
ChangedSound aLaw() {
    const std::pair<std::uint8_t, int> codes[] = {
        {0xAA, 32256}, {0xFA, 1008}, {0x80, 5504}, {0xC5, 264},    {0xE5, 1056},  {0xA5, 16896}, {0x2A, -32256},
        {0x7A, -1008}, {0x00, -5504}, {0x45, -264}, {0x65, -1056}, {0x25, -16896}, {0xD5, 8},
    };
    ChangedSound sound{.rate = 8000};
    WavLayout layout;
    layout.formatTag = 6;
    layout.bitsPerSample = 8;
    layout.sampleRate = sound.rate;
    for (int k = 0; k < 6; ++k) {
        layout.data.push_back(0x55);
        sound.samples.push_back(-8);
    }
    for (int round = 0; round < 8; ++round) {
        for (const auto& [code, sample] : codes) {
            layout.data.push_back(code);
            sound.samples.push_back(sample);
        }
    }
    sound.file = buildWav(layout);
    return sound;
}

// A mono AIFF file of the given samples (signed, big-endian).
Bytes aiffFile(const std::vector<int>& samples, int bits, std::uint32_t rate) {
    Bytes data;
    for (int sample : samples) {
        if (bits == 16) appendU16BE(data, static_cast<std::uint16_t>(sample));
        if (bits == 8) data.push_back(static_cast<std::uint8_t>(sample));
    }
    AiffLayout layout = aiffLayout("", 1, static_cast<std::uint16_t>(bits), data);
    layout.sampleRate = rate;
    return buildAiff(layout);
}

// A mono AIFF whose samples are kept: 16-bit words turned around, or an odd
// count of signed bytes moved to WAV's unsigned range (with the pad byte
// behind them in the copy).
ChangedSound aiff(int bits, std::uint32_t rate) {
    const int full = bits == 16 ? 32768 : 128;
    std::vector<int> samples(6, -1);
    samples.push_back(full / 2);
    for (int k = 0; k < 101; ++k) samples.push_back(static_cast<int>(swingValue(k, bits, 5)));
    ChangedSound sound{.file = aiffFile(samples, bits, rate), .rate = static_cast<std::int32_t>(rate), .copyBits = bits};
    if (bits == 8) {
        for (int& sample : samples) sample += 128;
    }
    sound.samples = samples;
    return sound;
}

// A mono 16-bit file whose RIFF length counts the whole file.
ChangedSound wrongLength() {
    std::vector<int> samples(6, -1);
    for (int k = 0; k < 60; ++k) samples.push_back(k % 2 == 0 ? 9000 + k : -7000 - k);
    ChangedSound sound{.file = wav16(samples), .samples = samples, .rate = 44100};
    const auto length = static_cast<std::uint32_t>(sound.file.size());
    for (std::size_t i = 0; i < 4; ++i) sound.file[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    return sound;
}

// Stereo 24-bit in the extensible header, with a RIFF length that counts the
// whole file: every item of a change at once.
ChangedSound extensibleStereo() {
    WavLayout layout;
    layout.formatTag = 0xFFFE;
    layout.fmtSize = 40;
    layout.sampleRate = 96000;
    ChangedSound sound = stereo24(layout, 7);
    Bytes& file = sound.file;
    Bytes extension;
    appendU16(extension, 22);
    appendU16(extension, 24);
    appendU32(extension, 3);
    appendU16(extension, 1);  // the sub-format: PCM
    for (int byte : {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}) {
        extension.push_back(static_cast<std::uint8_t>(byte));
    }
    std::copy(extension.begin(), extension.end(), file.begin() + 36);
    const auto length = static_cast<std::uint32_t>(file.size());
    for (std::size_t i = 0; i < 4; ++i) file[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    return sound;
}

// 8-bit stereo that stays below the trigger level: converted, then refused
// as too quiet.
ChangedSound quietStereo() {
    WavLayout layout;
    layout.channels = 2;
    layout.bitsPerSample = 8;
    layout.data = Bytes(200, 130);
    return {.file = buildWav(layout), .samples = std::vector<int>(100, 512), .rate = 44100};
}

struct MixedFile {
    std::string name;
    Bytes file;
    std::optional<ChangedSound> changed;
};

std::vector<MixedFile> mixedFiles() {
    WavLayout stereo;
    stereo.sampleRate = 44100;
    std::vector<MixedFile> files = {
        {"ADPCM.WAV", adpcmWav(), {}},
        {"ALAW.WAV", {}, aLaw()},
        {"BELL.AIF", {}, aiff(8, 11025)},
        {"DRUM.AIFF", {}, aiff(16, 22050)},
        {"EXTENDED.WAV", {}, extensibleStereo()},
        {"FLOAT.WAV", {}, float32()},
        {"LENGTH.WAV", {}, wrongLength()},
        {"notes.txt", {'h', 'i'}, {}},
        {"PIANO.WAV", convertingWav(), {}},
        {"QUIET.WAV", wav8(std::vector<int>(100, 129), 22050), {}},
        {"QUIETST.WAV", {}, quietStereo()},
        {"STEREO24.WAV", {}, stereo24(stereo, 1)},
    };
    for (MixedFile& file : files) {
        if (file.changed) file.file = file.changed->file;
    }
    return files;
}

void writeMixedFolder(const fs::path& folder) {
    for (const MixedFile& file : mixedFiles()) writeFile(folder / file.name, file.file);
}

const std::vector<std::string> MIXED_ROWS = {
    "    ADPCM.WAV    ──→   ADPCM cannot be decoded!",
    "    ALAW.WAV     ──→   16 bit │  8.0 kHz │    0 KB │ cutted samples:     5",
    "                       A-law: decoded to 16-bit",
    "    BELL.AIF     ──→    8 bit │ 11.0 kHz │    0 KB │ cutted samples:     6",
    "                       AIFF: read as WAV",
    "    DRUM.AIFF    ──→   16 bit │ 22.0 kHz │    0 KB │ cutted samples:     5",
    "                       AIFF: read as WAV",
    "    EXTENDED.WAV ──→   16 bit │ 96.0 kHz │    0 KB │ cutted samples:     5",
    "stereo, 24-bit, extensible header, wrong length in header: mixed to mono 16-bit",
    "    FLOAT.WAV    ──→   16 bit │ 48.0 kHz │    0 KB │ cutted samples:     5",
    "                       32-bit float: converted to 16-bit",
    "    LENGTH.WAV   ──→   16 bit │ 44.1 kHz │    0 KB │ cutted samples:     6",
    "                       wrong length in header: data length corrected",
    "    PIANO.WAV    ──→   16 bit │ 44.1 kHz │    0 KB │ cutted samples:     9",
    "    QUIET.WAV    ──→    8 bit │ 22.0 kHz │    0 KB │ max amp  0.8% detected!",
    "    QUIETST.WAV  ──→   16 bit │ 44.1 kHz │    0 KB │ max amp  1.6% detected!",
    "                       stereo, 8-bit: mixed to mono 16-bit",
    "    STEREO24.WAV ──→   16 bit │ 44.1 kHz │    0 KB │ cutted samples:     5",
    "                       stereo, 24-bit: mixed to mono 16-bit",
};

}  // namespace

// Every file the converter takes comes out as the converter's run on the
// same folder makes it, row and XI file; every changed one as the
// converter's run on its copy, a mono WAV of the same name; the one that
// cannot be decoded is named with the reason and makes nothing.
TEST(PackRun, MixedFolderAsTheConverterMakesIt) {
    ScratchDir dir;
    writeMixedFolder(dir.path);
    writeFile(dir / "QUIETST.XI", {'o', 'l', 'd'});
    const RunResult run = runKrivelanPack(dir.path, {"*"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, runScreen(MIXED_ROWS));
    std::vector<std::string> expectedFiles;
    for (const MixedFile& file : mixedFiles()) expectedFiles.push_back(file.name);
    for (const char* xi : {"ALAW.XI", "BELL.XI", "DRUM.XI", "EXTENDED.XI", "FLOAT.XI", "LENGTH.XI", "PIANO.XI",
                           "STEREO24.XI"}) {
        expectedFiles.push_back(xi);
    }
    std::sort(expectedFiles.begin(), expectedFiles.end());
    EXPECT_EQ(listFolder(dir.path), expectedFiles) << "the stale QUIETST.XI is removed";

    ScratchDir plain;
    ScratchDir copies;
    for (const MixedFile& file : mixedFiles()) {
        writeFile(plain / file.name, file.file);
        if (file.changed) writeFile(copies / file.name, copyWav(*file.changed));
    }
    const RunResult converter = runKrivelan(plain.path, {"*"});
    for (const char* name : {"PIANO.WAV", "QUIET.WAV"}) {
        EXPECT_EQ(rowOf(run.output, name), rowOf(converter.output, name));
    }
    EXPECT_EQ(readFile(dir / "PIANO.XI"), readFile(plain / "PIANO.XI"));
    EXPECT_EQ(rowOf(converter.output, "STEREO24.WAV"), "    STEREO24.WAV ──→   only mono-WAV's supported!")
        << "the converter refuses what krivelan-pack changes";

    const RunResult fromCopies = runKrivelan(copies.path, {"*"});
    for (const MixedFile& file : mixedFiles()) {
        if (!file.changed) continue;
        SCOPED_TRACE(file.name);
        std::string shown = file.name;
        std::transform(shown.begin(), shown.end(), shown.begin(), [](char c) { return std::toupper(c); });
        EXPECT_EQ(rowOf(run.output, shown), rowOf(fromCopies.output, shown));
        const fs::path xi = dir / (shown.substr(0, shown.rfind('.')) + ".XI");
        if (fs::exists(xi)) {
            EXPECT_EQ(readFile(xi), readFile(copies.path / xi.filename()));
        }
    }
}

TEST(PackRun, CommandLineAndExitStatuses) {
    ScratchDir dir;
    writeFile(dir / "-LEAD.WAV", convertingWav());
    writeFile(dir / "notes.txt", {'h', 'i'});
    const std::string hint = "Call krivelan-pack --help for commandline description!\n";
    struct Case {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string output;  // empty: the help screen
    };
    const Case cases[] = {
        {{"--help"}, 0, ""},
        {{"-h"}, 0, ""},
        {{"/?"}, 0, ""},
        {{"--version"}, 0, "\n\nkrivelan-pack 1.1\n"},
        {{}, 2, ""},
        {{"*.WAV", "5", "more"}, 2, ""},
        {{"--"}, 2, ""},
        {{"-x", "*.WAV"}, 2, "\n\nUnknown option: '-x'\n" + hint},
        {{"*.WAV", "5%"}, 2, "\n\nOnly integer % values 0...100 accepted or -1 for 'idiot' mode!\n" + hint},
        {{"nothing*.wav"}, 1, "\n\nNo such file found: 'NOTHING*.WAV'\n" + hint},
        {{"*.txt"}, 0, "\n\n\n"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments) shown += argument + " ";
        SCOPED_TRACE(shown);
        const RunResult run = runKrivelanPack(dir.path, c.arguments);
        EXPECT_EQ(run.exitStatus, c.exitStatus);
        if (c.output.empty()) {
            const std::vector<std::string> lines = outputRows(run.output);
            ASSERT_EQ(lines.size(), 25u) << run.output;
            EXPECT_EQ(lines[2], "    KRIVELAN-PACK v1.1♫                  WAV and AIFF files to XI instruments");
            EXPECT_EQ(lines[24], "    ~~~~~~~~~~~~~                              files, triggered with 20 %");
        } else {
            EXPECT_EQ(run.output, c.output);
        }
        EXPECT_EQ(listFolder(dir.path), (std::vector<std::string>{"-LEAD.WAV", "notes.txt"}));
    }

    // Behind "--" a pattern that begins with "-" is a pattern.
    const RunResult lead = runKrivelanPack(dir.path, {"--", "-lead.wav", "-1"});
    EXPECT_EQ(lead.exitStatus, 0);
    EXPECT_EQ(lead.output, runScreen({"    -LEAD.WAV    ──→   16 bit │ 44.1 kHz │    0 KB │ idiot mode"}));
    EXPECT_TRUE(fs::is_regular_file(dir / "-LEAD.XI"));
}

#ifndef _WIN32
namespace {

using console::Cell;

std::u32string cellsOf(std::string_view text) {
    std::u32string cells;
    for (; !text.empty(); text.remove_prefix(utf8::decode(text).length)) cells.push_back(utf8::decode(text).codePoint);
    return cells;
}

}  // namespace

// On a terminal the rows are the plain ones, the change rows in light grey
// wherever they start, the file that cannot be decoded in light red behind
// its name, and the converter's lines in its colours.
TEST(PackRun, TerminalShowsTheRowsInTheConsolesColours) {
    ScratchDir dir;
    writeMixedFolder(dir.path);
    const std::vector<std::string> plainRows = outputRows(runKrivelanPack(dir.path, {"*"}).output);
    ASSERT_EQ(plainRows.size(), MIXED_ROWS.size() + 3);
    ConverterProcess pack = startConverter({.folder = dir.path,
                                            .program = Program::Pack,
                                            .arguments = {"*"},
                                            .stdoutTo = ConverterStdout::Terminal,
                                            .terminalColumns = 80,
                                            .terminalRows = 30});
    const RunResult run = finishConverter(pack);
    EXPECT_EQ(run.exitStatus, 0);
    TinyTerminal terminal(80, 30);
    terminal.run(run.output);
    ASSERT_TRUE(terminal.faults.empty()) << terminal.faults.front();
    EXPECT_EQ(terminal.colour, console::DEFAULT_COLOUR) << "the colours are reset at the end";

    for (int row = 1; row <= static_cast<int>(plainRows.size()); ++row) {
        const std::string& plain = plainRows[static_cast<std::size_t>(row - 1)];
        SCOPED_TRACE(plain);
        ASSERT_EQ(terminal.rowText(row), plain);
        const std::u32string cells = cellsOf(plain);
        const bool reportRow = cells.size() > 20 && cells.substr(17, 3) == U"──→";
        const auto colourAt = [&](std::size_t column) { return terminal.at(static_cast<int>(column), row).colour; };
        for (std::size_t column = 1; column <= cells.size(); ++column) {
            if (cells[column - 1] == U' ') continue;
            if (!reportRow) {
                ASSERT_EQ(colourAt(column), console::LIGHT_GREY) << "a change row, column " << column;
            } else if (column <= 20) {
                ASSERT_EQ(colourAt(column), console::LIGHT_GREY) << "the name, column " << column;
            }
        }
        if (plain.find("ADPCM cannot be decoded!") != std::string::npos) {
            for (std::size_t column = 24; column <= cells.size(); ++column) {
                if (cells[column - 1] != U' ') {
                    ASSERT_EQ(colourAt(column), console::LIGHT_RED) << "the reason, column " << column;
                }
            }
        } else if (reportRow) {
            EXPECT_EQ(colourAt(24), console::WHITE) << "the bits";
            EXPECT_EQ(colourAt(27), console::LIGHT_GREY) << "their unit";
        }
        if (plain.find("max amp") != std::string::npos) {
            EXPECT_EQ(colourAt(54), console::LIGHT_RED) << "too quiet";
        }
    }
}
#endif
