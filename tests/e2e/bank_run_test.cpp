// krivelan-bank run in scratch folders on XI files that the converter made
// there: what it shows in a pipe, its exit status, and the modules it
// leaves, read back with the tests' own reader of the XM layout.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "little_endian.h"
#include "support/converter_run.h"
#include "support/scratch_dir.h"
#include "support/tiny_terminal.h"
#include "support/wav_builder.h"
#include "support/xm_reader.h"
#include "utf8.h"
#include "xi_layout.h"

namespace fs = std::filesystem;

namespace {

// A short swing that the converter cuts at its zero crossing; seed makes
// each file's samples its own.
Bytes swingWav(int bits, int seed) {
    // Five samples of silence come first, 128 in 8-bit data and -1 in 16-bit data, so that the
    // converter has something to cut.
    std::vector<int> samples(5, bits == 8 ? 128 : -1);
    for (int k = 0; k < 200; ++k) {
        // Because 37 and 200 share no factor, the 200 steps visit each value from -100 to 99 once,
        // and the seed only moves the starting point: seed 1 starts at -89. Scaled, that is 28 to
        // 227 in 8-bit data and -30000 to 29700 in 16-bit data, far above the default 5 % trigger.
        const int value = (k * 37 + seed * 11) % 200 - 100;
        samples.push_back(bits == 8 ? 128 + value : value * 300);
    }
    return bits == 8 ? wav8(samples, 22050) : wav16(samples, 44100);
}

// A loop prepared in a wave editor: first and second-to-last frames match,
// far from silence.
Bytes loopWav() {
    std::vector<int> samples;
    // A square wave with a period of 100 frames. The two frames added below make 402, so the
    // second-to-last is frame 400 and equals frame 0, both 20000.
    for (int k = 0; k < 400; ++k) samples.push_back(k % 100 < 50 ? 20000 : -20000);
    samples.push_back(20000);
    samples.push_back(20000);
    return wav16(samples, 8000);
}

// Converts the WAV files of the folder; fails the test if one is not converted.
void convertAll(const fs::path& folder, std::size_t expected) {
    // The pattern reaches the converter unexpanded and also has to find names in lower case, such
    // as kick.wav.
    const RunResult run = runKrivelan(folder, {"*.WAV"});
    std::size_t xiFiles = 0;
    for (const std::string& name : listFolder(folder)) if (name.ends_with(".XI")) ++xiFiles;
    // A failed ASSERT leaves only this helper, so the calling test still runs on. The count takes
    // in every XI file of the folder, which must therefore hold none beforehand.
    ASSERT_EQ(xiFiles, expected) << run.output;
}

// The expected line for one accepted file. The shown name is padded to 13 columns, counted in
// bytes, so it must be ASCII and is passed already shortened to 12 characters. The number is set
// right in three columns and must stay below 1000, or the count of blanks would underflow.
std::string instrumentLine(const std::string& shown, int number, const std::string& name) {
    std::string padded = shown;
    padded.resize(13, ' ');
    const std::string digits = std::to_string(number);
    return "    " + padded + "──→   instrument " + std::string(3 - digits.size(), ' ') + digits + ": " + name;
}

// The line that closes a module, with the same columns as an instrument's line and the singular
// for a count of one.
std::string moduleLine(const std::string& shown, int count) {
    std::string padded = shown;
    padded.resize(13, ' ');
    const std::string digits = std::to_string(count);
    return "    " + padded + "──→   " + std::string(3 - digits.size(), ' ') + digits +
           (count == 1 ? " instrument" : " instruments") + " in \"KRIVELAN bank\"";
}

// What a run shows: two empty rows, its lines, and an empty row.
std::string screen(const std::vector<std::string>& lines) {
    std::string text = "\n\n";
    for (const std::string& line : lines) text += line + "\n";
    return text + "\n";
}

// Compares one instrument of the module with the XI file it came from: the instrument fields, the
// sample header and the sample data must all be equal. The name is given by the caller, and is the
// WAV file's full name even where the report shows a shortened one.
void expectInstrumentFromXi(const XmInstrument& instrument, const Bytes& xiBytes, const std::string& name) {
    const XiRead xi = readXi(xiBytes);
    EXPECT_EQ(fieldText(instrument.name), name);
    EXPECT_TRUE(instrument.fields == xi.fields) << "instrument fields of " << name;
    // Guards the two [0] accesses below, which would read past an empty list.
    ASSERT_EQ(instrument.samples.size(), 1u);
    EXPECT_TRUE(instrument.samples[0] == xi.sample) << "sample header of " << name;
    EXPECT_TRUE(instrument.data[0] == xi.data) << "sample data of " << name;
}

}  // namespace

TEST(BankRun, ModuleHoldsEveryXiFileAsItIs) {
    ScratchDir dir;
    writeFile(dir / "kick.wav", swingWav(8, 1));
    writeFile(dir / "Organ Loop.wav", loopWav());
    writeFile(dir / "piano.wav", swingWav(16, 2));
    convertAll(dir.path, 3);

    const RunResult run = runKrivelanBank(dir.path, {"Bank.xm", "*.XI"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, screen({instrumentLine("KICK.XI", 1, "KICK.WAV"),
                                  instrumentLine("ORGAN LO~.XI", 2, "ORGAN LOOP.WAV"),
                                  instrumentLine("PIANO.XI", 3, "PIANO.WAV"), moduleLine("Bank.xm", 3)}));
    EXPECT_EQ(listFolder(dir.path), (std::vector<std::string>{"Bank.xm", "KICK.XI", "ORGAN LOOP.XI", "Organ Loop.wav",
                                                              "PIANO.XI", "kick.wav", "piano.wav"}));
    const Bytes bytes = readFile(dir / "Bank.xm");
    const XmModule module = readXmModule(bytes);
    EXPECT_EQ(module.end, bytes.size());
    EXPECT_EQ(module.name, "KRIVELAN bank       ");
    ASSERT_EQ(module.instruments.size(), 3u);
    expectInstrumentFromXi(module.instruments[0], readFile(dir / "KICK.XI"), "KICK.WAV");
    expectInstrumentFromXi(module.instruments[1], readFile(dir / "ORGAN LOOP.XI"), "ORGAN LOOP.WAV");
    expectInstrumentFromXi(module.instruments[2], readFile(dir / "PIANO.XI"), "PIANO.WAV");
    EXPECT_EQ(module.instruments[1].samples[0].type, 17) << "16-bit, forward loop";
    EXPECT_EQ(module.instruments[0].samples[0].type, 0) << "8-bit, no loop";
}

#ifndef _WIN32
// A FIFO among the XI files is no match, wherever the listing puts it (a
// listing in name order puts it behind them): it is never opened and gets
// no line.
TEST(BankRun, FifoAmongTheXiFilesIsNoMatch) {
    ScratchDir dir;
    writeFile(dir / "kick.wav", swingWav(8, 1));
    writeFile(dir / "piano.wav", swingWav(16, 2));
    convertAll(dir.path, 2);
    ASSERT_EQ(mkfifo((dir / "ZZ.XI").c_str(), 0600), 0);

    const RunResult run = runKrivelanBank(dir.path, {"Bank.xm", "*.XI"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, screen({instrumentLine("KICK.XI", 1, "KICK.WAV"), instrumentLine("PIANO.XI", 2, "PIANO.WAV"),
                                  moduleLine("Bank.xm", 2)}));
}
#endif

TEST(BankRun, MoreThan128InstrumentsMakeNumberedModules) {
    ScratchDir dir;
    for (int k = 0; k < 129; ++k) {
        // Adding 1000 and dropping the first digit pads to three digits: 7 becomes 1007, then 007.
        // With equal lengths, the order by name is also the order by number.
        const std::string digits = std::to_string(1000 + k).substr(1);
        writeFile(dir / ("S" + digits + ".WAV"), swingWav(k % 2 == 0 ? 8 : 16, k));
    }
    convertAll(dir.path, 129);

    const RunResult run = runKrivelanBank(dir.path, {"BANK.XM", "*.XI"});
    EXPECT_EQ(run.exitStatus, 0);
    std::vector<std::string> lines;
    // Files count from 0 and instruments from 1, so S127.XI is instrument 128, the last that fits.
    for (int k = 0; k < 128; ++k) {
        const std::string stem = "S" + std::to_string(1000 + k).substr(1);
        lines.push_back(instrumentLine(stem + ".XI", k + 1, stem + ".WAV"));
    }
    // Each module's line follows its own instruments, and the numbering starts again at 1 in the
    // next module.
    lines.push_back(moduleLine("BANK-1.XM", 128));
    lines.push_back(instrumentLine("S128.XI", 1, "S128.WAV"));
    lines.push_back(moduleLine("BANK-2.XM", 1));
    EXPECT_EQ(run.output, screen(lines));
    // Once the run is split, only the numbered names are written, not the plain one.
    EXPECT_FALSE(fs::exists(dir / "BANK.XM"));

    const XmModule first = readXmModule(readFile(dir / "BANK-1.XM"));
    const XmModule second = readXmModule(readFile(dir / "BANK-2.XM"));
    ASSERT_EQ(first.instruments.size(), 128u);
    ASSERT_EQ(second.instruments.size(), 1u);
    // Checks both sides of the split, where an instrument could be lost or stored twice.
    expectInstrumentFromXi(first.instruments[127], readFile(dir / "S127.XI"), "S127.WAV");
    expectInstrumentFromXi(second.instruments[0], readFile(dir / "S128.XI"), "S128.WAV");
}

// Whatever else matches the pattern is named with the reason and left out;
// the module holds the rest.
TEST(BankRun, DamagedAndForeignFilesAreNamedAndLeftOut) {
    ScratchDir dir;
    writeFile(dir / "KICK.WAV", swingWav(8, 1));
    writeFile(dir / "SNARE.WAV", swingWav(16, 2));
    convertAll(dir.path, 2);
    Bytes xi = readFile(dir / "KICK.XI");
    writeFile(dir / "CUT.XI", Bytes(xi.begin(), xi.end() - 1));
    storeU16(&xi[64], 0x0101);
    writeFile(dir / "OLD.XI", xi);
    writeFile(dir / "notes.txt", {'h', 'i'});

    const RunResult run = runKrivelanBank(dir.path, {"BANK.XM", "*"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, screen({
                              "    CUT.XI       ──→   XI file cut short!",
                              "    KICK.WAV     ──→   not an XI file!",
                              "    NOTES.TXT    ──→   not an XI file!",
                              "    OLD.XI       ──→   not an XI file of version 0x0102!",
                              "    SNARE.WAV    ──→   not an XI file!",
                              instrumentLine("KICK.XI", 1, "KICK.WAV"),
                              instrumentLine("SNARE.XI", 2, "SNARE.WAV"),
                              moduleLine("BANK.XM", 2),
                          }));
    EXPECT_EQ(readXmModule(readFile(dir / "BANK.XM")).instruments.size(), 2u);
}

#ifdef FAIL_READ_SHIM
// A file whose header cannot be read is named and left out. One whose header
// reads but whose sample data fail once the module takes them leaves no
// module at all: the earlier one stays, and no temporary file.
TEST(BankRun, XiFileThatCannotBeReadIsNamedAndLeftOut) {
    ScratchDir dir;
    writeFile(dir / "KICK.WAV", swingWav(8, 1));
    convertAll(dir.path, 1);
    fs::copy_file(dir / "KICK.XI", dir / "FAILREAD.XI");
    ASSERT_GT(fs::file_size(dir / "FAILREAD.XI"), 400u);
    const std::string failing = "    FAILREAD.XI  ──→   can't read XI file!";
    const struct {
        const char* failAt;
        int exitStatus;
        std::string output;
    } cases[] = {
        {"100", 0, screen({failing, instrumentLine("KICK.XI", 1, "KICK.WAV"), moduleLine("BANK.XM", 1)})},
        {"400", 1, screen({failing, "    BANK.XM      ──→   XM file not written!"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failAt);
        writeFile(dir / "BANK.XM", {'o', 'l', 'd'});
        const RunResult run = runKrivelanBank(dir.path, {"BANK.XM", "*.XI"},
                                              {std::string("LD_PRELOAD=") + FAIL_READ_SHIM,
                                               std::string("SHIM_READ_FAIL_AT=") + c.failAt,
                                               "ASAN_OPTIONS=verify_asan_link_order=0"});
        EXPECT_EQ(run.exitStatus, c.exitStatus);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(listFolder(dir.path),
                  (std::vector<std::string>{"BANK.XM", "FAILREAD.XI", "KICK.WAV", "KICK.XI"}));
        if (c.exitStatus != 0) {
            EXPECT_EQ(readFile(dir / "BANK.XM"), (Bytes{'o', 'l', 'd'}));
        }
    }
}
#endif

TEST(BankRun, CommandLineAndRunsWithoutAModule) {
    ScratchDir dir;
    writeFile(dir / "notes.txt", {'h', 'i'});
    struct Case {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string output;  // empty: the help screen
    };
    // The exit status is 2 for a wrong number of arguments, 0 for help that was asked for, and 1
    // for a run that ends without a module, whether nothing matched or nothing that matched was an
    // XI file.
    const Case cases[] = {
        {{}, 2, ""},
        {{"/?"}, 0, ""},
        {{"BANK.XM"}, 2, ""},
        {{"BANK.XM", "*.XI", "more"}, 2, ""},
        {{"BANK.XM", "nothing*.xi"},
         1,
         "\n\nNo such file found: 'NOTHING*.XI'\nCall KRIVELAN-BANK /? for commandline description!\n"},
        {{"BANK.XM", "*.txt"},
         1,
         screen({"    NOTES.TXT    ──→   not an XI file!", "    BANK.XM      ──→   no XI file to put in it!"})},
    };
    for (const Case& c : cases) {
        // Calling back() on an empty list is undefined, so that case gets a label of its own.
        SCOPED_TRACE(c.arguments.empty() ? "no argument" : c.arguments.back());
        const RunResult run = runKrivelanBank(dir.path, c.arguments);
        EXPECT_EQ(run.exitStatus, c.exitStatus);
        if (c.output.empty()) {
            const std::vector<std::string> lines = outputRows(run.output);
            // The two empty rows at the top are counted, so the title is at index 2 and the last
            // line of text at index 19.
            ASSERT_EQ(lines.size(), 20u) << run.output;
            EXPECT_EQ(lines[2], "    KRIVELAN-BANK v1.1♫                  XI instruments to one XM module");
            EXPECT_EQ(lines[19], "    ~~~~~~~~~~~~~                                  directory in BANK.XM");
        } else {
            EXPECT_EQ(run.output, c.output);
        }
        EXPECT_EQ(listFolder(dir.path), std::vector<std::string>{"notes.txt"});
    }
}

// A module never replaces one of its own inputs, nor a folder, and one that
// is not put in place leaves nothing behind.
TEST(BankRun, ModuleThatCannotBePutInPlace) {
    ScratchDir dir;
    writeFile(dir / "KICK.WAV", swingWav(8, 1));
    convertAll(dir.path, 1);
    const Bytes kick = readFile(dir / "KICK.XI");
    fs::create_directory(dir / "FOLDER.XM");
    for (const std::string name : {"KICK.XI", "FOLDER.XM", "sub/BANK.XM"}) {
        SCOPED_TRACE(name);
        const RunResult run = runKrivelanBank(dir.path, {name, "*.XI"});
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_NE(run.output.find("──→   can't write XM file!\n"), std::string::npos) << run.output;
        EXPECT_EQ(listFolder(dir.path), (std::vector<std::string>{"FOLDER.XM", "KICK.WAV", "KICK.XI"}));
        EXPECT_EQ(readFile(dir / "KICK.XI"), kick);
    }
}

#ifdef FAIL_WRITE_SHIM
// Writes that fail (a full disk at the start or within the module, an I/O
// error, a close that reports one) leave an earlier module as it was, or
// none where there was none, and no temporary file.
TEST(BankRun, FailedWriteLeavesNoPartialModule) {
    ScratchDir dir;
    writeFile(dir / "KICK.WAV", swingWav(8, 1));
    convertAll(dir.path, 1);
    const struct {
        std::vector<std::string> settings;
        bool earlier;
    } cases[] = {{{"SHIM_WRITE_FAIL_AT=0"}, true},
                 {{"SHIM_WRITE_FAIL_AT=400"}, true},
                 {{"SHIM_WRITE_FAIL_AT=400", "SHIM_WRITE_ERROR=EIO"}, true},
                 {{"SHIM_CLOSE_ERROR=EIO"}, true},
                 {{"SHIM_WRITE_FAIL_AT=400"}, false},
                 {{"SHIM_CLOSE_ERROR=EIO"}, false}};
    for (const auto& [settings, earlier] : cases) {
        SCOPED_TRACE(settings[0] + (earlier ? ", over an earlier module" : ", no module before"));
        fs::remove(dir / "BANK.XM");
        if (earlier) writeFile(dir / "BANK.XM", {'o', 'l', 'd'});
        std::vector<std::string> environment = settings;
        environment.push_back(std::string("LD_PRELOAD=") + FAIL_WRITE_SHIM);
        environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
        const RunResult run = runKrivelanBank(dir.path, {"BANK.XM", "*.XI"}, environment);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.output, screen({instrumentLine("KICK.XI", 1, "KICK.WAV"),
                                      "    BANK.XM      ──→   can't write XM file!"}));
        if (earlier) {
            EXPECT_EQ(readFile(dir / "BANK.XM"), (Bytes{'o', 'l', 'd'}));
        }
        const std::vector<std::string> left = {"BANK.XM", "KICK.WAV", "KICK.XI"};
        EXPECT_EQ(listFolder(dir.path), std::vector<std::string>(left.begin() + (earlier ? 0 : 1), left.end()));
    }
}
#endif

// A second run over the same files replaces the module of the first, which
// is not one of its inputs; the new module holds what the folder now holds.
TEST(BankRun, ASecondRunReplacesTheFirstRunsModule) {
    ScratchDir dir;
    writeFile(dir / "KICK.WAV", swingWav(8, 1));
    convertAll(dir.path, 1);
    ASSERT_EQ(runKrivelanBank(dir.path, {"BANK.XM", "*.XI"}).exitStatus, 0);
    writeFile(dir / "SNARE.WAV", swingWav(16, 2));
    convertAll(dir.path, 2);

    const RunResult run = runKrivelanBank(dir.path, {"BANK.XM", "*.XI"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, screen({instrumentLine("KICK.XI", 1, "KICK.WAV"), instrumentLine("SNARE.XI", 2, "SNARE.WAV"),
                                  moduleLine("BANK.XM", 2)}));
    EXPECT_EQ(readXmModule(readFile(dir / "BANK.XM")).instruments.size(), 2u);
}

// A name as long as the file system takes is written; one byte more is
// refused before any instrument is put in, on the module's line alone.
TEST(BankRun, ModuleNameTooLongIsRefusedBeforeAnyInstrument) {
    ScratchDir dir;
    writeFile(dir / "KICK.WAV", swingWav(8, 1));
    convertAll(dir.path, 1);
    const std::string longest = std::string(252, 'B') + ".XM";
    const RunResult written = runKrivelanBank(dir.path, {longest, "*.XI"});
    EXPECT_EQ(written.exitStatus, 0);
    EXPECT_EQ(written.output, screen({instrumentLine("KICK.XI", 1, "KICK.WAV"), moduleLine("BBBBBBBB~.XM", 1)}));
    fs::remove(dir / longest);

    const RunResult refused = runKrivelanBank(dir.path, {"B" + longest, "*.XI"});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.output, screen({"    BBBBBBBB~.XM ──→   can't write XM file!"}));
    EXPECT_EQ(listFolder(dir.path), (std::vector<std::string>{"KICK.WAV", "KICK.XI"}));
}


#ifndef _WIN32
namespace {

// A line as pieces of one colour each; blanks may be of any colour.
struct Piece {
    int colour;
    std::string text;
};
using ShownLine = std::vector<Piece>;

std::string namePart(const std::string& shown) {
    std::string padded = shown;
    padded.resize(13, ' ');
    return "    " + padded + "──→   ";
}

// Where the cursor stands when the program ends.
struct Cursor {
    int row;
    int column;
};

// The run's screen on a terminal that showed earlier text: two empty rows,
// then the lines, cell for cell and colour for colour, and nothing below
// them, the earlier text cleared away; and the cursor where it ends.
void expectScreen(const RunResult& run, const std::vector<ShownLine>& lines, Cursor end) {
    TinyTerminal terminal(80, 25);
    terminal.run(run.output);
    ASSERT_TRUE(terminal.faults.empty()) << terminal.faults.front();
    for (int row = 1; row <= terminal.rows; ++row) {
        const std::size_t line = static_cast<std::size_t>(row - 3);
        std::u32string cells;
        std::vector<int> colours;
        for (const Piece& piece : row >= 3 && line < lines.size() ? lines[line] : ShownLine{}) {
            for (std::string_view text = piece.text; !text.empty(); text.remove_prefix(utf8::decode(text).length)) {
                cells.push_back(utf8::decode(text).codePoint);
                colours.push_back(piece.colour);
            }
        }
        ASSERT_LE(cells.size(), 80u) << "row " << row;
        for (int column = 1; column <= terminal.columns; ++column) {
            const std::size_t at = static_cast<std::size_t>(column - 1);
            const char32_t character = at < cells.size() ? cells[at] : U' ';
            const console::Cell cell = terminal.at(column, row);
            ASSERT_EQ(cell.character, character) << "row " << row << ", column " << column << ": "
                                                 << terminal.rowText(row);
            if (character != U' ') {
                EXPECT_EQ(cell.colour, colours[at]) << "row " << row << ", column " << column << ": "
                                                    << terminal.rowText(row);
            }
        }
    }
    EXPECT_EQ(terminal.row, end.row);
    EXPECT_EQ(terminal.column, end.column);
}

RunResult runBankOnTerminal(const fs::path& folder, const std::vector<std::string>& arguments) {
    ConverterProcess bank = startConverter(
        {.folder = folder, .program = Program::Bank, .arguments = arguments, .stdoutTo = ConverterStdout::Terminal});
    return finishConverter(bank);
}

}  // namespace

// On a terminal the screen is cleared first, as the converter clears it, and
// the lines come in the converter's colours: names and labels light grey,
// numbers and the names they give white, problems light red.
TEST(BankRun, OnATerminalItsLinesStandOnACleanScreenInTheirColours) {
    using namespace console;
    ScratchDir dir;
    writeFile(dir / "KICK.WAV", swingWav(8, 1));
    convertAll(dir.path, 1);
    writeFile(dir / "NOTES.TXT", {'h', 'i'});
    const RunResult run = runBankOnTerminal(dir.path, {"BANK.XM", "*"});
    EXPECT_EQ(run.exitStatus, 0);
    expectScreen(run, {
                          {{LIGHT_GREY, namePart("KICK.WAV")}, {LIGHT_RED, "not an XI file!"}},
                          {{LIGHT_GREY, namePart("NOTES.TXT")}, {LIGHT_RED, "not an XI file!"}},
                          {{LIGHT_GREY, namePart("KICK.XI") + "instrument "}, {WHITE, "  1"}, {LIGHT_GREY, ": "},
                           {WHITE, "KICK.WAV"}},
                          {{LIGHT_GREY, namePart("BANK.XM")}, {WHITE, "  1"}, {LIGHT_GREY, " instrument in \""},
                           {WHITE, "KRIVELAN bank"}, {LIGHT_GREY, "\""}},
                      },
                 {8, 1});
}

// The help screen, asked for or shown for a wrong command line, line for
// line and colour for colour; its last line is left unended, so that the
// shell's prompt follows it.
TEST(BankRun, HelpScreenOnATerminal) {
    using namespace console;
    const std::vector<ShownLine> help = {
        {{WHITE, "    KRIVELAN-BANK v1.1♫                  XI instruments to one XM module"}},
        {{WHITE, "    ──────────────────────────────────────────────────────────────────────"}},
        {},
        {{LIGHT_GREY, "    Puts the instruments of many XI files into one "}, {CYAN, "XM module"},
         {LIGHT_GREY, ", which a"}},
        {{LIGHT_GREY, "    tracker opens with all of them in place, each named after its WAV file."}},
        {{LIGHT_GREY, "    A module holds up to 128 of them; more make NAME-1.XM, NAME-2.XM, ..."}},
        {},
        {{LIGHT_GREY, "    usage       :  KRIVELAN-BANK xm-filename xi-filename"}},
        {{LIGHT_GREY, "    ~~~~~~~~~~~~~"}},
        {},
        {{LIGHT_GREY, "    description :  xm-filename      ─→  the module to write, in the current"}},
        {{LIGHT_GREY, "    ~~~~~~~~~~~~~                       directory"}},
        {{LIGHT_GREY, "                   xi-filename      ─→  must be there, wildcards allowed,"}},
        {{DARK_GREY, "                     (in name order)    "}, {LIGHT_GREY, "files that are no XI files are named"}},
        {{LIGHT_GREY, "                                        and left out"}},
        {},
        {{LIGHT_GREY, "    example     :  KRIVELAN-BANK BANK.XM *.XI  ─→  all XI files of current"}},
        {{LIGHT_GREY, "    ~~~~~~~~~~~~~                                  directory in BANK.XM"}},
    };
    ScratchDir dir;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"/?"}, {}, {"/?", "*.XI"}, {"BANK.XM", "*.XI", "more"}}) {
        SCOPED_TRACE(arguments.empty() ? "no argument" : arguments.back());
        const RunResult run = runBankOnTerminal(dir.path, arguments);
        EXPECT_EQ(run.exitStatus, arguments.size() == 1 ? 0 : 2);
        expectScreen(run, help, {20, 72});
        EXPECT_TRUE(listFolder(dir.path).empty());
    }
}
#endif

#ifndef _WIN32
// Each XI file is closed once it is read, and an earlier module once it is
// checked: a bank of far more files than may be open at once, in more
// modules than that, all of whose names stand already, is written whole.
TEST(BankRun, MoreFilesAndModulesThanOpenFilesAllowed) {
    constexpr int OPEN_FILES = 64;
    constexpr std::size_t MODULES = OPEN_FILES;
    constexpr std::size_t FILES = (MODULES - 1) * 128 + 1;
    ScratchDir dir;
    writeFile(dir / "KICK.WAV", swingWav(8, 1));
    convertAll(dir.path, 1);
    const Bytes kick = readFile(dir / "KICK.XI");
    fs::remove(dir / "KICK.XI");
    for (std::size_t k = 0; k < FILES; ++k) writeFile(dir / ("K" + std::to_string(10000 + k) + ".XI"), kick);
    for (std::size_t m = 1; m <= MODULES; ++m) writeFile(dir / ("BANK-" + std::to_string(m) + ".XM"), {'o', 'l', 'd'});

    ConverterProcess bank = startConverter({.folder = dir.path, .program = Program::Bank,
                                            .arguments = {"BANK.XM", "K*.XI"}, .openFilesLimit = OPEN_FILES});
    const RunResult run = finishConverter(bank);
    EXPECT_EQ(run.exitStatus, 0);
    const std::vector<std::string> lines = outputRows(run.output);
    ASSERT_EQ(lines.size(), FILES + MODULES + 3);
    EXPECT_EQ(lines[lines.size() - 2], moduleLine("BANK-64.XM", 1));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.ends_with("!"); }),
              0);
    for (std::size_t m = 1; m <= MODULES; ++m) {
        const XmModule module = readXmModule(readFile(dir / ("BANK-" + std::to_string(m) + ".XM")));
        EXPECT_EQ(module.instruments.size(), m < MODULES ? 128u : 1u) << "BANK-" << m << ".XM";
    }
}

// Started with descriptor 0 free, the bank gets it for the first files it
// opens, its module among them: the run is the same as with it open.
TEST(BankRun, StandardInputClosed) {
    ScratchDir dir;
    writeFile(dir / "KICK.WAV", swingWav(8, 1));
    convertAll(dir.path, 1);
    const RunResult expected = runKrivelanBank(dir.path, {"BANK.XM", "*.XI"});
    const Bytes module = readFile(dir / "BANK.XM");
    fs::remove(dir / "BANK.XM");
    ConverterProcess bank = startConverter(
        {.folder = dir.path, .program = Program::Bank, .arguments = {"BANK.XM", "*.XI"}, .stdinClosed = true});
    const RunResult run = finishConverter(bank);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, expected.output);
    EXPECT_EQ(listFolder(dir.path), (std::vector<std::string>{"BANK.XM", "KICK.WAV", "KICK.XI"}));
    EXPECT_EQ(readFile(dir / "BANK.XM"), module);
}

// Interrupted while it writes a module, the bank removes the temporary file
// and ends as the signal says; the earlier module stays as it was.
TEST(BankRun, InterruptedRunLeavesNoPartialModule) {
    ScratchDir dir;
    writeFile(dir / "KICK.WAV", swingWav(8, 1));
    convertAll(dir.path, 1);
    // A sample of a gigabyte of zero bytes, which takes long enough to copy;
    // the file holds them as a hole.
    constexpr std::uint32_t BIG_SAMPLE = 1u << 30;
    Bytes head = readFile(dir / "KICK.XI");
    head.resize(XI_HEADER_SIZE);
    storeU32(&head[xi::SAMPLE_LENGTH], BIG_SAMPLE);
    writeFile(dir / "BIG.XI", head);
    fs::resize_file(dir / "BIG.XI", XI_HEADER_SIZE + BIG_SAMPLE);
    writeFile(dir / "BANK.XM", {'o', 'l', 'd'});
    const std::vector<std::string> before = listFolder(dir.path);

    ConverterProcess bank =
        startConverter({.folder = dir.path, .program = Program::Bank, .arguments = {"BANK.XM", "*.XI"}});
    ASSERT_TRUE(bank.started);
    EXPECT_TRUE(waitUntilOutputUnderWay(bank, dir.path)) << "the output was never seen under way";
    signalConverter(bank, SIGINT);
    const RunResult run = finishConverter(bank);
    EXPECT_EQ(run.endingSignal, SIGINT) << "exit status " << run.exitStatus;
    EXPECT_EQ(listFolder(dir.path), before);
    EXPECT_EQ(readFile(dir / "BANK.XM"), (Bytes{'o', 'l', 'd'}));
}
#endif
