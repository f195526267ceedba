// krivelan-pack with --stored, --note-names and --c3: the rows below a
// file's line that say which loop and root note it took, their colours on a
// terminal, and what the XI files hold: the loop's points and kind, the
// frames up to its end, and the pitch moved from the converter's own by the
// root note. Without the options every file comes out as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "little_endian.h"
#include "support/aiff_builder.h"
#include "support/converter_run.h"
#include "support/scratch_dir.h"
#include "support/wav_builder.h"
#include "xi_layout.h"
#ifndef _WIN32
#include "console/console.h"
#include "support/tiny_terminal.h"
#endif

namespace fs = std::filesystem;

namespace {

// 10 frames of -1, then 90 loud ones that swing, two up, two down: the
// converter cuts 9.
std::vector<int> swingingFrames() {
    std::vector<int> frames(10, -1);
    for (int k = 0; k < 90; ++k) frames.push_back(k % 4 < 2 ? 12000 + 10 * k : -9000 - 10 * k);
    return frames;
}

Bytes wavWith(std::vector<Chunk> chunks, std::int32_t rate = 44100) {
    WavLayout layout;
    layout.sampleRate = rate;
    layout.data = samples16(swingingFrames());
    layout.chunksAfter = std::move(chunks);
    return buildWav(layout);
}

Bytes looped(std::uint32_t type, std::uint32_t start, std::uint32_t playedEnd, std::uint32_t note,
             std::uint32_t fraction = 0) {
    return wavWith({smplChunk({.unityNote = note, .pitchFraction = fraction, .loops = {{type, start, playedEnd}}})});
}

Bytes stereoLooped() {
    WavLayout layout;
    layout.channels = 2;
    std::vector<int> channels;
    for (int frame : swingingFrames()) {
        channels.push_back(frame);
        channels.push_back(frame);
    }
    layout.data = samples16(channels);
    layout.chunksBefore = {smplChunk({.loops = {{0, 20, 79}}})};
    return buildWav(layout);
}

// A 22050 Hz AIFF file of those frames.
Bytes aiffWith(const InstFields& inst) {
    Bytes data;
    for (int frame : swingingFrames()) appendU16BE(data, static_cast<std::uint16_t>(frame));
    AiffLayout layout = aiffLayout("", 1, 16, data);
    layout.sampleRate = 22050;
    layout.chunksBefore = {markChunk({{1, 10, "sustain begin"}, {2, 50, "sustain end"}}), instChunk(inst)};
    return buildAiff(layout);
}

// A loop prepared in a wave editor, whose first and second-to-last frames
// match: its stored loop goes before the detection.
Bytes preparedLooped() {
    std::vector<int> frames;
    for (int k = 0; k < 100; ++k) frames.push_back(k % 4 < 2 ? 12000 : -9000);
    frames[98] = frames[0];
    WavLayout layout;
    layout.data = samples16(frames);
    layout.chunksAfter = {smplChunk({.loops = {{0, 40, 59}}})};
    return buildWav(layout);
}

struct XiFields {
    std::uint32_t length = 0;
    std::uint32_t loopStart = 0;
    std::uint32_t loopLength = 0;
    int type = 0;
    double semitones = 0;  // relative note and finetune together
};

XiFields fieldsOf(const fs::path& xi) {
    const Bytes file = readFile(xi);
    if (file.size() < XI_HEADER_SIZE) return {};
    return {loadU32(&file[xi::SAMPLE_LENGTH]), loadU32(&file[xi::LOOP_START]), loadU32(&file[xi::LOOP_LENGTH]),
            file[xi::SAMPLE_TYPE],
            static_cast<std::int8_t>(file[xi::RELATIVE_NOTE]) + static_cast<std::int8_t>(file[xi::FINETUNE]) / 128.0};
}

void writeStoredFolder(const fs::path& folder) {
    writeFile(folder / "ALT.WAV", looped(1, 30, 99, 69, 0x80000000));
    writeFile(folder / "BACK.WAV", looped(2, 30, 99, 60));
    writeFile(folder / "BEYOND.WAV", looped(0, 50, 100, 61));
    writeFile(folder / "BRASS.AIFF", aiffWith({.baseNote = 48, .detune = 30}));
    writeFile(folder / "EARLY.WAV", looped(0, 5, 49, 72));
    writeFile(folder / "LOOP.WAV", looped(0, 20, 79, 60));
    writeFile(folder / "PAD.AIFF", aiffWith({.baseNote = 57, .detune = -20, .sustain = {2, 1, 2}}));
    writeFile(folder / "PREPARED.WAV", preparedLooped());
    writeFile(folder / "PLAIN.WAV", wavWith({}));
    writeFile(folder / "STEREO.WAV", stereoLooped());
}

const std::string CUT_9 = "16 bit │ 44.1 kHz │    0 KB │ cutted samples:     9";
const std::string ROW = "                       ";

const std::vector<std::string> STORED_ROWS = {
    "    ALT.WAV      ──→   " + CUT_9,
    ROW + "stored loop: ping-pong, frames 30 to 99",
    ROW + "root note A-5 +50 cents from the file",
    "    BACK.WAV     ──→   " + CUT_9,
    ROW + "stored loop left out: backward",
    ROW + "root note C-5 from the file",
    "    BEYOND.WAV   ──→   " + CUT_9,
    ROW + "stored loop left out: it reaches beyond the data",
    ROW + "root note C#5 from the file",
    "    BRASS.AIFF   ──→   16 bit │ 22.0 kHz │    0 KB │ cutted samples:     9",
    ROW + "AIFF: read as WAV",
    ROW + "root note C-4 -30 cents from the file",
    "    EARLY.WAV    ──→   16 bit │ 44.1 kHz │    0 KB │ cutted samples:     5",
    ROW + "stored loop: forward, frames 5 to 49",
    ROW + "root note C-6 from the file",
    "    LOOP.WAV     ──→   " + CUT_9,
    ROW + "stored loop: forward, frames 20 to 79",
    ROW + "root note C-5 from the file",
    "    PAD.AIFF     ──→   16 bit │ 22.0 kHz │    0 KB │ cutted samples:     9",
    ROW + "AIFF: read as WAV",
    ROW + "stored loop: ping-pong, frames 10 to 49",
    ROW + "root note A-4 +20 cents from the file",
    "    PLAIN.WAV    ──→   " + CUT_9,
    "    PREPARED.WAV ──→   16 bit │ 44.1 kHz │    0 KB │ cutted samples:     1",
    ROW + "stored loop: forward, frames 40 to 59",
    ROW + "root note C-5 from the file",
    "    STEREO.WAV   ──→   " + CUT_9,
    ROW + "stereo: mixed to mono 16-bit",
    ROW + "stored loop: forward, frames 20 to 79",
    ROW + "root note C-5 from the file",
};

}  // namespace

// Each file's loop and root note, set beside the converter's XI file of
// the same samples: the loop's points count bytes from the cut, which stops
// at the loop's start; the frames behind its end are left out; the pitch is
// the converter's moved by 60 less the root.
TEST(PackSampler, StoredLoopsAndRootNotes) {
    ScratchDir dir;
    writeStoredFolder(dir.path);
    const RunResult run = runKrivelanPack(dir.path, {"--stored", "*"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, runScreen(STORED_ROWS));
    EXPECT_EQ(runKrivelanPack(dir.path, {"-s", "*"}).output, run.output);

    ScratchDir plain;
    writeFile(plain / "BACK.WAV", looped(2, 30, 99, 60));
    writeFile(plain / "PLAIN.WAV", wavWith({}));
    writeFile(plain / "PAD.WAV", wavWith({}, 22050));
    runKrivelan(plain.path, {"*"});
    const double plainSemitones = fieldsOf(plain / "PLAIN.XI").semitones;
    const double padSemitones = fieldsOf(plain / "PAD.XI").semitones;

    const struct {
        const char* xi;
        XiFields fields;
        double semitonesFrom;  // the converter's
    } files[] = {
        {"ALT.XI", {182, 42, 140, 18, -9.5}, plainSemitones},
        {"BACK.XI", {182, 0, 0, 16, 0}, plainSemitones},
        {"BEYOND.XI", {182, 0, 0, 16, -1}, plainSemitones},
        {"BRASS.XI", {182, 0, 0, 16, 60 - 47.7}, padSemitones},
        {"EARLY.XI", {90, 0, 90, 17, -12}, plainSemitones},
        {"LOOP.XI", {142, 22, 120, 17, 0}, plainSemitones},
        {"PAD.XI", {82, 2, 80, 18, 60 - 57.2}, padSemitones},
        {"PLAIN.XI", {182, 0, 0, 16, 0}, plainSemitones},
        {"PREPARED.XI", {118, 78, 40, 17, 0}, plainSemitones},
        {"STEREO.XI", {142, 22, 120, 17, 0}, plainSemitones},
    };
    for (const auto& [name, expected, from] : files) {
        SCOPED_TRACE(name);
        const XiFields fields = fieldsOf(dir / name);
        EXPECT_EQ(fields.length, expected.length);
        EXPECT_EQ(fields.loopStart, expected.loopStart);
        EXPECT_EQ(fields.loopLength, expected.loopLength);
        EXPECT_EQ(fields.type, expected.type);
        EXPECT_NEAR(fields.semitones - from, expected.semitones, 0.5 / 128 + 1e-9);
    }
    // A root of C-5 and no loop leave the converter's XI file as it was.
    EXPECT_EQ(readFile(dir / "BACK.XI"), readFile(plain / "BACK.XI"));
    EXPECT_EQ(readFile(dir / "PLAIN.XI"), readFile(plain / "PLAIN.XI"));
}

// Without the options nothing stored is read: every WAV file comes out as
// the converter makes it, row and XI file, and PAD.AIFF with its one row.
TEST(PackSampler, WithoutTheOptionsFilesComeOutAsBefore) {
    ScratchDir dir;
    writeStoredFolder(dir.path);
    const RunResult pack = runKrivelanPack(dir.path, {"*"});
    ScratchDir plain;
    writeStoredFolder(plain.path);
    runKrivelan(plain.path, {"*.WAV"});
    std::vector<std::string> rows;
    for (const std::string& row : STORED_ROWS) {
        if (row.starts_with("    EARLY.WAV")) {
            rows.push_back("    EARLY.WAV    ──→   " + CUT_9);  // cut as far as without a loop
        } else if (row.starts_with("    PREPARED.WAV")) {
            rows.push_back("    PREPARED.WAV ──→   16 bit │ 44.1 kHz │    0 KB │ loop \"detected\"  ;-)");
        } else if (!row.starts_with(ROW) || row.find("AIFF") != std::string::npos ||
                   row.find("stereo") != std::string::npos) {
            rows.push_back(row);
        }
    }
    EXPECT_EQ(pack.output, runScreen(rows));
    for (const char* name : {"ALT.XI", "BACK.XI", "BEYOND.XI", "EARLY.XI", "LOOP.XI", "PLAIN.XI", "PREPARED.XI"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readFile(dir / name), readFile(plain / name));
    }
    EXPECT_EQ(fieldsOf(dir / "PAD.XI").type, 16) << "no loop";
}

// Notes at the end of the names, with middle C called C4 or C3; a note the
// file stores goes before its name's, but only where it is asked for.
TEST(PackSampler, RootNotesFromNames) {
    ScratchDir dir;
    for (const char* name : {"Kick808.wav", "Piano_C3.wav", "Strings_060.wav", "Trumpet-Bb2.wav"}) {
        writeFile(dir / name, wavWith({}));
    }
    writeFile(dir / "Lead_A4.wav", wavWith({smplChunk({.unityNote = 50})}));
    const std::string kick = "    KICK808.WAV  ──→   " + CUT_9;
    const std::string lead = "    LEAD_A4.WAV  ──→   " + CUT_9;
    const std::string piano = "    PIANO_C3.WAV ──→   " + CUT_9;
    const std::string strings = "    STRINGS~.WAV ──→   " + CUT_9;
    const std::string trumpet = "    TRUMPET~.WAV ──→   " + CUT_9;
    const struct {
        std::vector<std::string> options;
        std::vector<std::string> rows;
    } runs[] = {
        {{"--note-names"},
         {kick, lead, ROW + "root note A-5 from its name", piano, ROW + "root note C-4 from its name", strings,
          ROW + "root note C-5 from its name", trumpet, ROW + "root note A#3 from its name"}},
        {{"-n", "--c3"},
         {kick, lead, ROW + "root note A-6 from its name", piano, ROW + "root note C-5 from its name", strings,
          ROW + "root note C-5 from its name", trumpet, ROW + "root note A#4 from its name"}},
        {{"--c3", "-s", "-n"},
         {kick, lead, ROW + "root note D-4 from the file", piano, ROW + "root note C-5 from its name", strings,
          ROW + "root note C-5 from its name", trumpet, ROW + "root note A#4 from its name"}},
        {{"--stored", "--c3"}, {kick, lead, ROW + "root note D-4 from the file", piano, strings, trumpet}},
    };
    ScratchDir plain;
    writeFile(plain / "Trumpet-Bb2.wav", wavWith({}));
    runKrivelan(plain.path, {"*"});
    const double plainSemitones = fieldsOf(plain / "TRUMPET-BB2.XI").semitones;
    for (const auto& [options, rows] : runs) {
        std::vector<std::string> arguments = options;
        arguments.push_back("*");
        SCOPED_TRACE(testing::PrintToString(arguments));
        const RunResult run = runKrivelanPack(dir.path, arguments);
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.output, runScreen(rows));
    }
    // The last run's pitches: names unread, the stored note D-4.
    EXPECT_NEAR(fieldsOf(dir / "LEAD_A4.XI").semitones - plainSemitones, 10, 1e-9);
    EXPECT_EQ(readFile(dir / "TRUMPET-BB2.XI"), readFile(plain / "TRUMPET-BB2.XI"));
    runKrivelanPack(dir.path, {"--note-names", "Trumpet-Bb2.wav"});
    EXPECT_NEAR(fieldsOf(dir / "TRUMPET-BB2.XI").semitones - plainSemitones, 14, 1e-9);
}

// The options stand ahead of the operands; behind the pattern an option is
// the percentage, and behind "--" a pattern.
TEST(PackSampler, OptionsStandAheadOfThePattern) {
    ScratchDir dir;
    writeFile(dir / "LOOP.WAV", looped(0, 20, 79, 60));
    const std::string hint = "Call krivelan-pack --help for commandline description!\n";
    const RunResult behind = runKrivelanPack(dir.path, {"*.WAV", "--stored"});
    EXPECT_EQ(behind.exitStatus, 2);
    EXPECT_EQ(behind.output, "\n\nOnly integer % values 0...100 accepted or -1 for 'idiot' mode!\n" + hint);
    const RunResult pattern = runKrivelanPack(dir.path, {"--", "--stored"});
    EXPECT_EQ(pattern.exitStatus, 1);
    EXPECT_EQ(pattern.output, "\n\nNo such file found: '--STORED'\n" + hint);
    const RunResult idiot = runKrivelanPack(dir.path, {"--stored", "LOOP.WAV", "-1"});
    EXPECT_EQ(idiot.output, runScreen({"    LOOP.WAV     ──→   16 bit │ 44.1 kHz │    0 KB │ idiot mode",
                                    ROW + "stored loop: forward, frames 20 to 79",
                                    ROW + "root note C-5 from the file"}));
    const XiFields fields = fieldsOf(dir / "LOOP.XI");
    EXPECT_EQ(fields.length, 200u) << "idiot mode keeps every frame";
    EXPECT_EQ(fields.loopStart, 40u);
    EXPECT_EQ(fields.loopLength, 120u);
}

#ifndef _WIN32
// On a terminal the rows of what was taken are light grey, a loop left
// out light red, from column 24.
TEST(PackSampler, TerminalShowsTheRowsInTheirColours) {
    ScratchDir dir;
    writeStoredFolder(dir.path);
    ConverterProcess pack = startConverter({.folder = dir.path,
                                            .program = Program::Pack,
                                            .arguments = {"--stored", "*"},
                                            .stdoutTo = ConverterStdout::Terminal,
                                            .terminalColumns = 80,
                                            .terminalRows = 40});
    const RunResult run = finishConverter(pack);
    TinyTerminal terminal(80, 40);
    terminal.run(run.output);
    ASSERT_TRUE(terminal.faults.empty()) << terminal.faults.front();
    for (int row = 1; row <= static_cast<int>(STORED_ROWS.size()); ++row) {
        const std::string& plain = STORED_ROWS[static_cast<std::size_t>(row - 1)];
        SCOPED_TRACE(plain);
        ASSERT_EQ(terminal.rowText(row + 2), plain);
        if (!plain.starts_with(ROW)) continue;
        const int colour = plain.find("left out") != std::string::npos ? console::LIGHT_RED : console::LIGHT_GREY;
        for (int column = 24; column <= static_cast<int>(plain.size()); ++column) {
            ASSERT_EQ(terminal.at(column, row + 2).colour, colour) << "column " << column;
        }
    }
}
#endif
