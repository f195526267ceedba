// krivelan-pack --instruments run in scratch folders: which files make one
// instrument and which are converted on their own, the lines of a run, the
// instruments' XI files read back field for field and set beside each
// file's own XI file as krivelan-pack makes it alone, files that are
// refused, cannot be read or change between the two passes, writes that
// fail, an interrupted write, and krivelan-bank's module of the instruments.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/converter_run.h"
#include "support/scratch_dir.h"
#include "support/wav_builder.h"
#include "support/xm_reader.h"
#ifndef _WIN32
#include "console/console.h"
#include "support/tiny_terminal.h"
#endif

namespace fs = std::filesystem;

namespace {

// What a run shows: two empty rows, its lines, and an empty row.
std::string screen(const std::vector<std::string>& lines) {
    std::string text = "\n\n";
    for (const std::string& line : lines) text += line + "\n";
    return text + "\n";
}

// A file's line: its name as shown, the arrow and what follows it.
std::string line(const std::string& shown, const std::string& rest) {
    std::string padded = shown;
    padded.resize(13, ' ');
    return "    " + padded + "──→   " + rest;
}

std::string rootRow(const std::string& note, const std::string& source = "its name") {
    return "                       root note " + note + " from " + source;
}

const std::string CUT = "16 bit │ 44.1 kHz │    0 KB │ cutted samples:     9";
const std::string STEREO_CHANGE = "                       stereo: mixed to mono 16-bit";
const Bytes OLD = {'o', 'l', 'd'};

// A file that converts, with XI data of its own for each level.
Bytes tone(int level) { return convertingWav({.level = level}); }

// The same samples in two channels, a step either side of them.
Bytes stereoTone(int level) {
    WavLayout layout = convertingLayout({.level = level});
    std::vector<int> channels;
    for (std::size_t k = 0; k + 1 < layout.data.size(); k += 2) {
        const int sample = static_cast<std::int16_t>(layout.data[k] | layout.data[k + 1] << 8);
        channels.push_back(sample - 1);
        channels.push_back(sample + 1);
    }
    layout.channels = 2;
    layout.data = samples16(channels);
    return buildWav(layout);
}

// The keymap an instrument must have, as runs: from each first key on, up
// to the next run's first key, the sample.
std::array<std::uint8_t, 96> keymapOf(const std::vector<std::pair<int, std::uint8_t>>& runs) {
    std::array<std::uint8_t, 96> keymap{};
    for (std::size_t run = 0; run < runs.size(); ++run) {
        const int end = run + 1 < runs.size() ? runs[run + 1].first : 96;
        for (int key = runs[run].first; key < end; ++key) keymap[static_cast<std::size_t>(key)] = runs[run].second;
    }
    return keymap;
}

// Each sample of the instrument must be the one krivelan-pack makes of its
// file alone (with the same options, and --note-names for the root in its
// name), header and data; so must the instrument part be, but for its name,
// keymap and count.
void expectSamplesAsAlone(const fs::path& folder, const std::string& instrument, const std::string& name,
                          const std::vector<std::string>& files, const std::vector<std::string>& options = {}) {
    SCOPED_TRACE(instrument);
    const Bytes bytes = readFile(folder / instrument);
    const XiRead xi = readXi(bytes);
    EXPECT_EQ(xi.end, bytes.size()) << "nothing behind the last sample's data";
    EXPECT_EQ(fieldText(xi.name), name);
    ASSERT_EQ(xi.samples.size(), files.size());
    for (std::size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(files[k]);
        ScratchDir alone;
        fs::copy_file(folder / files[k], alone / files[k]);
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"--note-names", files[k]});
        const RunResult run = runKrivelanPack(alone.path, arguments);
        std::string stem = files[k].substr(0, files[k].rfind('.'));
        for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const XiRead own = readXi(readFile(alone / (stem + ".XI")));
        EXPECT_EQ(xi.samples[k], own.sample) << run.output;
        EXPECT_TRUE(xi.sampleData[k] == own.data);
        InstrumentFields fields = xi.fields;
        fields.keymap = {};
        fields.sampleCount = 1;
        EXPECT_TRUE(fields == own.fields) << "the instrument part as the converter writes it";
    }
}

}  // namespace

// Files named by note make one instrument, in note order where the first of
// them comes in name order; a file whose note an earlier one has is left
// out; files without a note, and a name that is only a note, are converted
// on their own; files that are no sound files make no instrument and no line.
TEST(PackInstruments, FilesNamedByNoteMakeOneInstrument) {
    ScratchDir dir;
    writeFile(dir / "Piano_C4.wav", tone(3000));
    writeFile(dir / "Piano_E4.wav", stereoTone(4000));
    writeFile(dir / "Piano-G4.wav", tone(5000));
    writeFile(dir / "Piano_G4.wav", tone(6000));
    writeFile(dir / "Piano_B4.txt", {'h', 'i'});
    writeFile(dir / "kick.wav", tone(7000));
    writeFile(dir / "C4.wav", tone(8000));
    const RunResult run = runKrivelanPack(dir.path, {"--instruments", "*.*"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, screen({
                              line("C4.WAV", CUT),
                              rootRow("C-5"),
                              line("KICK.WAV", CUT),
                              line("PIANO_C4.WAV", CUT),
                              rootRow("C-5"),
                              line("PIANO_E4.WAV", CUT),
                              STEREO_CHANGE,
                              rootRow("E-5"),
                              line("PIANO-G4.WAV", CUT),
                              rootRow("G-5"),
                              line("PIANO_G4.WAV", "note G-5 taken by an earlier file!"),
                              line("PIANO.XI", "  3 samples, root notes C-5 to G-5"),
                          }));
    EXPECT_EQ(listFolder(dir.path),
              (std::vector<std::string>{"C4.XI", "C4.wav", "KICK.XI", "PIANO.XI", "Piano-G4.wav", "Piano_B4.txt",
                                        "Piano_C4.wav", "Piano_E4.wav", "Piano_G4.wav", "kick.wav"}));
    expectSamplesAsAlone(dir.path, "PIANO.XI", "PIANO", {"Piano_C4.wav", "Piano_E4.wav", "Piano-G4.wav"});
    EXPECT_EQ(readXi(readFile(dir / "PIANO.XI")).fields.keymap, keymapOf({{0, 0}, {62, 1}, {66, 2}}));
}

// A group of more than 16 files makes instruments of adjacent notes, as
// evenly as they go, numbered; 16 and 1 make one. The notes are MIDI numbers.
TEST(PackInstruments, GroupsOfOneSixteenAndSeventeenFiles) {
    const struct {
        int files;
        std::vector<std::string> instruments;  // their lines
        std::vector<std::size_t> samples;
    } cases[] = {
        {1, {line("STR.XI", "  1 sample, root note C-4")}, {1}},
        {16, {line("STR.XI", " 16 samples, root notes C-4 to D#5")}, {16}},
        {17,
         {line("STR-1.XI", "  9 samples, root notes C-4 to G#4"),
          line("STR-2.XI", "  8 samples, root notes A-4 to E-5")},
         {9, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files);
        ScratchDir dir;
        std::vector<std::string> names;
        for (int note = 48; note < 48 + c.files; ++note) {
            names.push_back("Str_0" + std::to_string(note) + ".wav");
            writeFile(dir / names.back(), tone(1000 + 100 * note));
        }
        const RunResult run = runKrivelanPack(dir.path, {"-i", "*.wav"});
        EXPECT_EQ(run.exitStatus, 0);
        const std::vector<std::string> rows = outputRows(run.output);
        std::vector<std::string> instrumentRows;
        for (const std::string& row : rows) {
            if (row.starts_with("    STR.XI") || row.starts_with("    STR-")) instrumentRows.push_back(row);
        }
        EXPECT_EQ(instrumentRows, c.instruments) << run.output;
        ASSERT_EQ(rows.size(), 2 + 2 * names.size() + c.instruments.size() + 1) << run.output;
        EXPECT_EQ(rows[2 + 2 * c.samples[0]], c.instruments[0]) << "behind the lines of its files";
        std::size_t first = 0;
        for (std::size_t index = 0; index < c.samples.size(); ++index) {
            const std::string file = c.samples.size() == 1 ? "STR.XI" : "STR-" + std::to_string(index + 1) + ".XI";
            const std::vector<std::string> files(names.begin() + static_cast<std::ptrdiff_t>(first),
                                                 names.begin() + static_cast<std::ptrdiff_t>(first + c.samples[index]));
            expectSamplesAsAlone(dir.path, file, file.substr(0, file.size() - 3), files);
            first += c.samples[index];
        }
    }
}

// Two instruments in one folder, each taken where its first file comes in
// name order, the file without a note between them where it comes.
TEST(PackInstruments, TwoInstrumentsInOneFolder) {
    ScratchDir dir;
    writeFile(dir / "Bass_C3.wav", tone(3000));
    writeFile(dir / "Bass_Cs.wav", tone(3100));
    writeFile(dir / "Bass_D2.wav", tone(3200));
    writeFile(dir / "Lead-A4.wav", tone(3300));
    writeFile(dir / "Lead-A#4.wav", tone(3400));
    const RunResult run = runKrivelanPack(dir.path, {"-i", "*.wav"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, screen({
                              line("BASS_D2.WAV", CUT),
                              rootRow("D-3"),
                              line("BASS_C3.WAV", CUT),
                              rootRow("C-4"),
                              line("BASS.XI", "  2 samples, root notes D-3 to C-4"),
                              line("BASS_CS.WAV", CUT),
                              line("LEAD-A4.WAV", CUT),
                              rootRow("A-5"),
                              line("LEAD-A#4.WAV", CUT),
                              rootRow("A#5"),
                              line("LEAD.XI", "  2 samples, root notes A-5 to A#5"),
                          }));
    expectSamplesAsAlone(dir.path, "BASS.XI", "BASS", {"Bass_D2.wav", "Bass_C3.wav"});
    expectSamplesAsAlone(dir.path, "LEAD.XI", "LEAD", {"Lead-A4.wav", "Lead-A#4.wav"});
    EXPECT_TRUE(fs::exists(dir / "BASS_CS.XI"));
}

// The files the converter refuses are left out of the instrument with their
// lines (and their stale XI files go, as the converter removes them); an
// instrument none of whose files makes a sample is not written, and its
// stale XI file goes too. Neither is a failure.
TEST(PackInstruments, RefusedFilesAreLeftOut) {
    ScratchDir dir;
    writeFile(dir / "Pad_C4.wav", tone(3000));
    writeFile(dir / "Pad_D4.wav", wav8(std::vector<int>(100, 129), 22050));
    writeFile(dir / "Pad_E4.wav", adpcmWav());
    writeFile(dir / "Pad_F4.wav", wav16({0, 9000, -9000}, 0));
    writeFile(dir / "Hum_C4.wav", wav8(std::vector<int>(100, 129), 22050));
    for (const char* old : {"HUM.XI", "PAD_D4.XI", "PAD_F4.XI", "PAD.XI"}) writeFile(dir / old, OLD);
    const RunResult run = runKrivelanPack(dir.path, {"-i", "*.wav"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, screen({
                              line("HUM_C4.WAV", " 8 bit │ 22.0 kHz │    0 KB │ max amp  0.8% detected!"),
                              rootRow("C-5"),
                              line("HUM.XI", "no sample to put in it!"),
                              line("PAD_C4.WAV", CUT),
                              rootRow("C-5"),
                              line("PAD_D4.WAV", " 8 bit │ 22.0 kHz │    0 KB │ max amp  0.8% detected!"),
                              rootRow("D-5"),
                              line("PAD_E4.WAV", "ADPCM cannot be decoded!"),
                              line("PAD_F4.WAV", "16 bit │  0.0 kHz │    0 KB │ invalid sample rate!"),
                              rootRow("F-5"),
                              line("PAD.XI", "  1 sample, root note C-5"),
                          }));
    EXPECT_EQ(listFolder(dir.path), (std::vector<std::string>{"Hum_C4.wav", "PAD.XI", "Pad_C4.wav", "Pad_D4.wav",
                                                              "Pad_E4.wav", "Pad_F4.wav"}));
    expectSamplesAsAlone(dir.path, "PAD.XI", "PAD", {"Pad_C4.wav"});
}

// An smpl chunk of a unity note and a forward loop over frames [start, end].
Chunk smplChunk(std::uint32_t unityNote, std::uint32_t start, std::uint32_t end) {
    Bytes body;
    for (std::uint32_t field : {0u, 0u, 22676u, unityNote, 0u, 0u, 0u, 1u, 0u}) appendU32(body, field);
    for (std::uint32_t field : {0u, 0u, start, end, 0u, 0u}) appendU32(body, field);
    return {"smpl", body};
}

// With --stored, a stored root note sets a sample's pitch and its keys, the
// note in its name which instrument it belongs to; its stored loop comes
// along. --c3 reads the names' octaves one higher.
TEST(PackInstruments, StoredRootNotesAndMiddleCOfC3) {
    ScratchDir dir;
    WavLayout stored = convertingLayout({.level = 3000, .loudSamples = 200});
    stored.chunksAfter = {smplChunk(62, 50, 149)};
    writeFile(dir / "Pad_C4.wav", buildWav(stored));
    writeFile(dir / "Pad_G4.wav", tone(4000));
    const RunResult run = runKrivelanPack(dir.path, {"-s", "-i", "*.wav"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, screen({
                              line("PAD_C4.WAV", "16 bit │ 44.1 kHz │    1 KB │ cutted samples:     9"),
                              "                       stored loop: forward, frames 50 to 149",
                              rootRow("D-5", "the file"),
                              line("PAD_G4.WAV", CUT),
                              rootRow("G-5"),
                              line("PAD.XI", "  2 samples, root notes D-5 to G-5"),
                          }));
    expectSamplesAsAlone(dir.path, "PAD.XI", "PAD", {"Pad_C4.wav", "Pad_G4.wav"}, {"-s"});
    // Halfway between 62 and 67 there is no key: 64 is the lower one's.
    EXPECT_EQ(readXi(readFile(dir / "PAD.XI")).fields.keymap, keymapOf({{0, 0}, {65, 1}}));

    const RunResult c3 = runKrivelanPack(dir.path, {"--c3", "-i", "*.wav"});
    EXPECT_EQ(outputRows(c3.output).at(6), line("PAD.XI", "  2 samples, root notes C-6 to G-6"));
    expectSamplesAsAlone(dir.path, "PAD.XI", "PAD", {"Pad_C4.wav", "Pad_G4.wav"}, {"--c3"});
}

// An instrument whose XI file cannot be put in place: the message on its
// line, status 1, nothing partial left.
TEST(PackInstruments, InstrumentThatCannotBeWritten) {
    ScratchDir dir;
    writeFile(dir / "Piano_C4.wav", tone(3000));
    fs::create_directory(dir / "PIANO.XI");
    const RunResult run = runKrivelanPack(dir.path, {"-i", "*.wav"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output,
              screen({line("PIANO_C4.WAV", CUT), rootRow("C-5"), line("PIANO.XI", "can't write XI file!")}));
    EXPECT_EQ(listFolder(dir.path), (std::vector<std::string>{"PIANO.XI", "Piano_C4.wav"}));
}

// The instruments go into a bank as they are: each field, each sample's
// header and data in their order.
TEST(PackInstruments, BankOfInstrumentsHoldsThemFieldForField) {
    ScratchDir dir;
    writeFile(dir / "Piano_C4.wav", tone(3000));
    writeFile(dir / "Piano_E4.wav", stereoTone(4000));
    writeFile(dir / "Piano_G4.wav", wav8({128, 128, 128, 200, 60, 220, 30}, 22050));
    writeFile(dir / "kick.wav", tone(5000));
    ASSERT_EQ(runKrivelanPack(dir.path, {"-i", "*.wav"}).exitStatus, 0);
    const RunResult bank = runKrivelanBank(dir.path, {"BANK.XM", "*.XI"});
    EXPECT_EQ(bank.exitStatus, 0);
    EXPECT_EQ(bank.output, screen({line("KICK.XI", "instrument   1: KICK.WAV"),
                                   line("PIANO.XI", "instrument   2: PIANO"),
                                   line("BANK.XM", "  2 instruments in \"KRIVELAN bank\"")}));
    const Bytes bytes = readFile(dir / "BANK.XM");
    const XmModule module = readXmModule(bytes);
    EXPECT_EQ(module.end, bytes.size());
    ASSERT_EQ(module.instruments.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        const XiRead xi = readXi(readFile(dir / (k == 0 ? "KICK.XI" : "PIANO.XI")));
        const XmInstrument& instrument = module.instruments[k];
        EXPECT_TRUE(instrument.fields == xi.fields);
        EXPECT_EQ(instrument.samples, xi.samples);
        EXPECT_EQ(instrument.data, xi.sampleData);
    }
    EXPECT_EQ(module.instruments[1].samples.size(), 3u);
    EXPECT_EQ(module.instruments[1].samples[2].type, 0) << "the 8-bit sample among 16-bit ones";
}

#ifndef _WIN32
// On a terminal the instrument's line has its count and notes in white, the
// words between them in light grey, and a file left out its reason in
// light red.
TEST(PackInstruments, TerminalShowsTheInstrumentsLineInTheConsolesColours) {
    ScratchDir dir;
    writeFile(dir / "Piano_C4.wav", tone(3000));
    writeFile(dir / "Piano_G4.wav", tone(4000));
    writeFile(dir / "Piano-G4.wav", tone(5000));
    ConverterProcess pack = startConverter({.folder = dir.path,
                                            .program = Program::Pack,
                                            .arguments = {"-i", "*.wav"},
                                            .stdoutTo = ConverterStdout::Terminal});
    const RunResult run = finishConverter(pack);
    EXPECT_EQ(run.exitStatus, 0);
    TinyTerminal terminal(80, 25);
    terminal.run(run.output);
    ASSERT_TRUE(terminal.faults.empty()) << terminal.faults.front();
    ASSERT_EQ(terminal.rowText(7), line("PIANO_G4.WAV", "note G-5 taken by an earlier file!"));
    ASSERT_EQ(terminal.rowText(8), line("PIANO.XI", "  2 samples, root notes C-5 to G-5"));
    const struct {
        int row;
        int from;
        int to;
        int colour;
    } pieces[] = {{7, 5, 20, console::LIGHT_GREY},  {7, 24, 57, console::LIGHT_RED},   {8, 5, 20, console::LIGHT_GREY},
                  {8, 26, 26, console::WHITE},      {8, 27, 47, console::LIGHT_GREY},  {8, 48, 50, console::WHITE},
                  {8, 51, 54, console::LIGHT_GREY}, {8, 55, 57, console::WHITE}};
    for (const auto& piece : pieces) {
        for (int column = piece.from; column <= piece.to; ++column) {
            if (terminal.at(column, piece.row).character == U' ') continue;
            EXPECT_EQ(terminal.at(column, piece.row).colour, piece.colour)
                << "row " << piece.row << ", column " << column;
        }
    }
}

// Interrupted while it writes an instrument, krivelan-pack removes the
// temporary file and ends as the signal says; the earlier file stays.
TEST(PackInstruments, InterruptedWriteLeavesNoPartialInstrument) {
    ScratchDir dir;
    // A gigabyte of sample data that the file holds as a hole, which takes
    // long enough to write; one to one, the first pass reads only its header.
    constexpr std::uint32_t BIG = 1u << 30;
    WavLayout layout;
    writeFile(dir / "Long_C4.wav", wavHeader(layout, BIG));
    fs::resize_file(dir / "Long_C4.wav", fs::file_size(dir / "Long_C4.wav") + BIG);
    writeFile(dir / "LONG.XI", OLD);
    const std::vector<std::string> before = listFolder(dir.path);
    ConverterProcess pack =
        startConverter({.folder = dir.path, .program = Program::Pack, .arguments = {"-i", "*.wav", "-1"}});
    ASSERT_TRUE(pack.started);
    EXPECT_TRUE(waitUntilOutputUnderWay(pack, dir.path)) << "the output was never seen under way";
    signalConverter(pack, SIGINT);
    const RunResult run = finishConverter(pack);
    EXPECT_EQ(run.endingSignal, SIGINT) << "exit status " << run.exitStatus;
    EXPECT_EQ(listFolder(dir.path), before);
    EXPECT_EQ(readFile(dir / "LONG.XI"), OLD);
}

// A file that changes between the two passes, while a later file of the
// instrument (1.5 GiB of silence) is scanned, fails the instrument: its
// read message, the instrument not written, status 1, the earlier file as
// it was. A stereo file that grows still makes the same mono copy; a file
// put in its place has the same header.
TEST(PackInstruments, FileThatChangesBetweenThePassesFailsTheInstrument) {
    const struct {
        const char* what;
        Bytes file;
        std::vector<std::string> rows;  // behind its line
        void (*change)(const fs::path& file);
    } cases[] = {
        {"grown", stereoTone(3000), {STEREO_CHANGE, rootRow("C-5")},
         [](const fs::path& file) { std::ofstream(file, std::ios::binary | std::ios::app) << "more"; }},
        {"another file in its place", tone(3000), {rootRow("C-5")},
         [](const fs::path& file) {
             writeFile(file.string() + ".new", tone(3500));
             fs::rename(file.string() + ".new", file);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        writeFile(dir / "Grow_C4.wav", c.file);
        constexpr std::uint32_t SILENCE = 3u << 29;
        writeFile(dir / "Grow_D4.wav", wavHeader(WavLayout{}, SILENCE));
        fs::resize_file(dir / "Grow_D4.wav", fs::file_size(dir / "Grow_D4.wav") + SILENCE);
        writeFile(dir / "GROW.XI", OLD);
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        ConverterProcess pack = startConverter({.folder = dir.path,
                                                .program = Program::Pack,
                                                .arguments = {"-i", "*.wav"},
                                                .stdoutTo = ConverterStdout::Descriptor,
                                                .stdoutDescriptor = ends[1]});
        close(ends[1]);
        std::string received;
        char buffer[4096];
        bool changed = false;
        for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) {
            received.append(buffer, static_cast<std::size_t>(got));
            if (!changed && received.find(rootRow("C-5") + "\n") != std::string::npos) {
                c.change(dir / "Grow_C4.wav");
                changed = true;
            }
        }
        close(ends[0]);
        EXPECT_EQ(finishConverter(pack).exitStatus, 1);
        std::vector<std::string> expected = {line("GROW_C4.WAV", CUT)};
        expected.insert(expected.end(), c.rows.begin(), c.rows.end());
        expected.insert(expected.end(), {"the silence", rootRow("D-5"), line("GROW_C4.WAV", "can't read WAV file!"),
                                         line("GROW.XI", "XI file not written!")});
        std::vector<std::string> rows = outputRows(received);
        const std::size_t silence = 3 + c.rows.size();
        ASSERT_EQ(rows.size(), expected.size() + 3) << received;
        EXPECT_TRUE(rows[silence].starts_with(line("GROW_D4.WAV", "")) &&
                    rows[silence].ends_with("max amp  0.0% detected!"))
            << rows[silence];
        rows[silence] = "the silence";
        EXPECT_EQ(rows, outputRows(screen(expected)));
        EXPECT_EQ(readFile(dir / "GROW.XI"), OLD);
        EXPECT_EQ(listFolder(dir.path), (std::vector<std::string>{"GROW.XI", "Grow_C4.wav", "Grow_D4.wav"}));
    }
}
#endif

#ifdef FAIL_READ_SHIM
// A file that cannot be read fails its instrument, whether the read fails
// in the first pass, where its line cannot tell (in the header's chunks),
// or in the second (one to one, the first reads no sample data); the next
// instrument is still made.
TEST(PackInstruments, ReadThatFailsInEitherPass) {
    const std::string line1 = line("FAILREA~.WAV", "16 bit │ 44.1 kHz │  195 KB │ idiot mode");
    const struct {
        const char* what;
        const char* failAt;
        std::vector<std::string> rows;  // behind the file's line and its root note row
    } cases[] = {
        {"in the header", "50", {"                       can't read WAV file!"}},
        {"in the sample data", "50000", {line("FAILREA~.WAV", "can't read WAV file!")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        writeFile(dir / "FAILREAD_C4.wav", convertingWav({.loudSamples = 100000}));
        writeFile(dir / "FAILREAD.XI", OLD);
        writeFile(dir / "Good_C4.wav", tone(4000));
        const RunResult run = runKrivelanPack(dir.path, {"-i", "*.wav", "-1"},
                                              {std::string("LD_PRELOAD=") + FAIL_READ_SHIM,
                                               "ASAN_OPTIONS=verify_asan_link_order=0",
                                               std::string("SHIM_READ_FAIL_AT=") + c.failAt});
        EXPECT_EQ(run.exitStatus, 1);
        std::vector<std::string> rows = {line1, rootRow("C-5")};
        rows.insert(rows.end(), c.rows.begin(), c.rows.end());
        rows.insert(rows.end(), {line("FAILREAD.XI", "XI file not written!"),
                                 line("GOOD_C4.WAV", "16 bit │ 44.1 kHz │    0 KB │ idiot mode"), rootRow("C-5"),
                                 line("GOOD.XI", "  1 sample, root note C-5")});
        EXPECT_EQ(run.output, screen(rows));
        EXPECT_EQ(readFile(dir / "FAILREAD.XI"), OLD);
        EXPECT_EQ(listFolder(dir.path),
                  (std::vector<std::string>{"FAILREAD.XI", "FAILREAD_C4.wav", "GOOD.XI", "Good_C4.wav"}));
    }
}
#endif
