// The built converter run in scratch folders: what a user sees in a pipe and
// what is left on disk.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/converter_run.h"
#include "support/scratch_dir.h"
#include "support/wav_builder.h"

namespace fs = std::filesystem;

namespace {

// A missing last line end is reported without stopping, so the caller still gets its rows and its
// own comparison shows what was there.
std::vector<std::string> splitLines(const std::string& text) {
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "every row ends with a line end";
    return outputRows(text);
}

// The report lines of a run, in any order: two empty start-up rows before
// them and one empty row after them.
std::vector<std::string> reportLines(const RunResult& run) {
    // The exit status is checked here for every caller, so a test that passes its run through this
    // function need not check it again.
    EXPECT_EQ(run.exitStatus, 0);
    std::vector<std::string> lines = splitLines(run.output);
    EXPECT_GE(lines.size(), 3u);
    // EXPECT_GE lets the function go on; without this return lines[1] and the range from begin() +
    // 2 to end() - 1 would be invalid for a shorter output.
    if (lines.size() < 3) return {};
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines.back(), "");
    std::vector<std::string> reports(lines.begin() + 2, lines.end() - 1);
    // Sorted by bytes, so callers list their expected rows that way. A message row starts with 23
    // spaces and a file's row with 4, and a space sorts before a letter or a dot: the message
    // comes first here although it is printed second.
    std::sort(reports.begin(), reports.end());
    return reports;
}

// The row of convertingWav() as PIANO.WAV.
const std::string PIANO_LINE =
    "    PIANO.WAV    ──→   16 bit │ 44.1 kHz │    0 KB │ cutted samples:     9";

Bytes quietWav() { return wav8(std::vector<int>(100, 129), 22050); }

// The 22 bytes of the name field, the last ones of the 338-byte header. The file must hold at
// least 338 bytes; the length is not checked here.
std::string sampleName(const Bytes& xi) { return std::string(xi.begin() + 316, xi.begin() + 338); }

}  // namespace

// One folder with a file for each outcome: converted, too quiet, stereo, a length that disagrees
// with the header, and a text file that matches the pattern but gets no row at all.
TEST(Run, PlainRenderingOfAWholeRun) {
    ScratchDir dir;
    writeFile(dir / "piano.wav", convertingWav());
    writeFile(dir / "notes.txt", {'h', 'i'});
    WavLayout stereo;
    stereo.channels = 2;
    stereo.data = samples16({1, 2, 3, 4});
    writeFile(dir / "STEREO.WAV", buildWav(stereo));
    // One byte behind a complete WAV file makes it longer than the RIFF size in its header says,
    // which is enough for it to be refused.
    Bytes longer = convertingWav();
    longer.push_back(0);
    writeFile(dir / "LONGER.WAV", longer);
    writeFile(dir / "quiet.wav", quietWav());

    const RunResult run = runKrivelan(dir.path, {"*.*"});
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << "no escape sequence in a pipe";
    const std::vector<std::string> expected = {
        "    LONGER.WAV   ──→   wrong filesize in header!",
        PIANO_LINE,
        "    QUIET.WAV    ──→    8 bit │ 22.0 kHz │    0 KB │ max amp  0.8% detected!",
        "    STEREO.WAV   ──→   only mono-WAV's supported!",
    };
    EXPECT_EQ(reportLines(run), expected);
    // listFolder's names are compared in byte order, capitals ahead of small letters, so notes.txt
    // comes behind STEREO.WAV.
    const std::vector<std::string> files = {"LONGER.WAV", "PIANO.XI", "STEREO.WAV", "notes.txt", "piano.wav",
                                            "quiet.wav"};
    EXPECT_EQ(listFolder(dir.path), files) << "only the converted file gets an XI file";
}

// The second pattern names a folder that does not exist: it gets the same message, with the folder
// part quoted and upper-cased too, and the status is 0 in both cases.
TEST(Run, NoMatchQuotesThePatternUpperCasedAndWhole) {
    ScratchDir dir;
    for (const std::string pattern : {"nothing*.wav", "samples/a_rather_long_pattern_*.wav"}) {
        std::string upper = pattern;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return std::toupper(c); });
        const RunResult run = runKrivelan(dir.path, {pattern});
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.output, "\n\nNo such file found: '" + upper +
                                  "'\nCall KRIVELAN /? for commandline description!\n");
    }
}

// 80 characters fill the plain row exactly: they stay one row, and the line
// end behind them leaves the next row empty, as on the screen.
TEST(Run, ARowOfAll80ColumnsStaysOneRowInAPipe) {
    ScratchDir dir;
    // 21 characters up to the opening quote, 15 + 43 = 58 of pattern and the closing quote make
    // 80. One x less and the empty row behind the message would be gone.
    const std::string pattern = "no_such_sample_" + std::string(43, 'x');
    std::string upper = pattern;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return std::toupper(c); });
    const std::string row = "No such file found: '" + upper + "'";
    ASSERT_EQ(row.size(), 80u);
    EXPECT_EQ(runKrivelan(dir.path, {pattern}).output,
              "\n\n" + row + "\n\nCall KRIVELAN /? for commandline description!\n");
}

TEST(Run, HelpAndParameterErrorEndTheRunWithStatusZero) {
    ScratchDir dir;
    writeFile(dir / "PIANO.WAV", convertingWav());
    // No arguments at all bring up the help.
    const RunResult help = runKrivelan(dir.path, {});
    EXPECT_EQ(help.exitStatus, 0);
    const std::vector<std::string> helpLines = splitLines(help.output);
    // The count includes the two empty start-up rows, so the title is at index 2 and the last row
    // at index 20. It has to stop the test on failure because both are indexed below.
    ASSERT_EQ(helpLines.size(), 21u);
    EXPECT_EQ(helpLines[2], "    KRIVELAN v1.1♫                       8/16 bit mono WAV to XI converter");
    EXPECT_EQ(helpLines[20], "    ~~~~~~~~~~~~~                       directory triggered with 20 %");

    // The percentage is a bare integer; the percent sign makes "5%" invalid. The pattern does
    // match PIANO.WAV, so the folder listing below shows that the error comes before any
    // conversion.
    const RunResult error = runKrivelan(dir.path, {"*.WAV", "5%"});
    EXPECT_EQ(error.exitStatus, 0);
    EXPECT_EQ(error.output,
              "\n\nOnly integer % values 0...100 accepted or -1 for 'idiot' mode!\n"
              "Call KRIVELAN /? for commandline description!\n");
    EXPECT_EQ(listFolder(dir.path), std::vector<std::string>{"PIANO.WAV"});
}

#ifndef _WIN32
// Each entry here has a name that "*.wav" could match, apart from the subfolder. Only the hidden
// file and the link to a regular file get rows: a leading dot is nothing special, unlike in a
// shell.
TEST(Run, OnlyRegularFilesMatchAndSubfoldersAreSearchedAsSpelled) {
    ScratchDir dir;
    fs::create_directory(dir / "sub");
    writeFile(dir / "sub" / "piano.wav", convertingWav());
    fs::create_directory(dir / "folder.wav");
    // Opening a FIFO for reading waits for a writer, and there is none: a converter that opened it
    // before looking at its type would hang here.
    ASSERT_EQ(mkfifo((dir / "fifo.wav").c_str(), 0600), 0);
    fs::create_symlink("missing.wav", dir / "dangling.wav");
    fs::create_symlink("sub/piano.wav", dir / "link.wav");
    writeFile(dir / ".hidden.wav", convertingWav());

    const std::vector<std::string> here = reportLines(runKrivelan(dir.path, {"*.wav"}));
    const std::vector<std::string> expectedHere = {
        "    .HIDDEN.WAV  ──→   16 bit │ 44.1 kHz │    0 KB │ cutted samples:     9",
        "    LINK.WAV     ──→   16 bit │ 44.1 kHz │    0 KB │ cutted samples:     9",
    };
    EXPECT_EQ(here, expectedHere);

    fs::remove(dir / "LINK.XI");
    // The file part of the pattern matches without regard to case, so *.WAV finds piano.wav. The
    // row equals PIANO_LINE, which means the folder is not shown in it.
    const std::vector<std::string> sub = reportLines(runKrivelan(dir.path, {"sub/*.WAV"}));
    EXPECT_EQ(sub, std::vector<std::string>{PIANO_LINE});
    EXPECT_TRUE(fs::is_regular_file(dir / "PIANO.XI")) << "output goes to the current folder";
    EXPECT_FALSE(fs::exists(dir / "sub" / "PIANO.XI"));
    EXPECT_NE(runKrivelan(dir.path, {"SUB/*.WAV"}).output.find("No such file found: 'SUB/*.WAV'"), std::string::npos)
        << "the folder is used as spelled";
}
#endif

// The long name is shortened only in the row, to the 12 characters of its column; the XI file on
// disk keeps it whole.
TEST(Run, LowerCaseAndLongNames) {
    ScratchDir dir;
    writeFile(dir / "my_long_sample_name.wav", convertingWav());
    const std::vector<std::string> lines = reportLines(runKrivelan(dir.path, {"MY_*"}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("    MY_LONG~.WAV ──→   16 bit", 0), 0u) << lines[0];
    const Bytes xi = readFile(dir / "MY_LONG_SAMPLE_NAME.XI");
    // The field takes a space, 20 characters of the name and a zero byte, 22 in all.
    // MY_LONG_SAMPLE_NAME has 19, so only the dot of the extension still fits.
    EXPECT_EQ(sampleName(xi), std::string(" MY_LONG_SAMPLE_NAME.") + '\0');
}

// Both files convert in one run. Names are filled up with spaces to 21 bytes before the zero, so
// letters left from LONGNAME.WAV behind B.WAV would fail the last check.
TEST(Run, SecondShorterNameLeavesNothingOfTheFirst) {
    ScratchDir dir;
    writeFile(dir / "LONGNAME.WAV", convertingWav());
    writeFile(dir / "B.WAV", convertingWav());
    reportLines(runKrivelan(dir.path, {"*.WAV"}));
    EXPECT_EQ(sampleName(readFile(dir / "LONGNAME.XI")), " LONGNAME.WAV        " + std::string(1, '\0'));
    EXPECT_EQ(sampleName(readFile(dir / "B.XI")), " B.WAV               " + std::string(1, '\0'));
}

#ifndef _WIN32
TEST(Run, OutputsReplaceSafely) {
    ScratchDir dir;
    writeFile(dir / "PIANO.WAV", convertingWav());
    // A symbolic link of the output name is replaced, its target left alone.
    writeFile(dir / "precious.txt", {'k', 'e', 'e', 'p'});
    // Writing through this link would overwrite precious.txt, so the new file has to take the
    // place of the link itself.
    fs::create_symlink("precious.txt", dir / "PIANO.XI");
    EXPECT_EQ(reportLines(runKrivelan(dir.path, {"PIANO.WAV"})), std::vector<std::string>{PIANO_LINE});
    EXPECT_FALSE(fs::is_symlink(dir / "PIANO.XI"));
    EXPECT_EQ(readFile(dir / "precious.txt"), (Bytes{'k', 'e', 'e', 'p'}));
    // A header of 338 bytes and the 21 frames left after the cut, 2 bytes each: 380.
    EXPECT_EQ(fs::file_size(dir / "PIANO.XI"), 338u + 21 * 2);

    // A folder of the output name cannot be replaced.
    fs::remove(dir / "PIANO.XI");
    fs::create_directory(dir / "PIANO.XI");
    const std::vector<std::string> blocked = reportLines(runKrivelan(dir.path, {"PIANO.WAV"}));
    const std::vector<std::string> expectedBlocked = {"                       can't write XI file!", PIANO_LINE};
    EXPECT_EQ(blocked, expectedBlocked);
    EXPECT_TRUE(fs::is_directory(dir / "PIANO.XI"));
    // The exact list also shows that the failed write leaves no other file behind.
    EXPECT_EQ(listFolder(dir.path), (std::vector<std::string>{"PIANO.WAV", "PIANO.XI", "precious.txt"}));
}
#endif

// The input is recognised by its content, not its extension, and its output name is its own name.
// Replacing the output would destroy the source, so the write is refused.
TEST(Run, AWavFileNamedLikeItsOutputStaysIntact) {
    ScratchDir dir;
    const Bytes wav = convertingWav();
    writeFile(dir / "X.XI", wav);
    const std::vector<std::string> lines = reportLines(runKrivelan(dir.path, {"X.XI"}));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "                       can't write XI file!");
    EXPECT_EQ(readFile(dir / "X.XI"), wav);
    EXPECT_EQ(listFolder(dir.path), std::vector<std::string>{"X.XI"});

    // Not converted at all (too quiet): still never removed.
    writeFile(dir / "Q.XI", quietWav());
    // A file that is not converted normally has its old XI file removed; here that XI file is the
    // input.
    reportLines(runKrivelan(dir.path, {"Q.XI"}));
    EXPECT_EQ(readFile(dir / "Q.XI"), quietWav());
}

// The size column shows the file's length (the RIFF size and 8) in whole
// KB: pinned where 16 bytes less would round down, and where the number
// gains a digit.
TEST(Run, SizeColumnAtItsRoundingBoundaries) {
    // The expected numbers are (length + 512) / 1024 rounded down: 511 gives 1023 / 1024 = 0, 512
    // gives 1, 1535 gives 2047 / 1024 = 1 and 1536 gives 2.
    const struct {
        int length;
        const char* kiloBytes;
    } sizes[] = {{511, "   0"},  {512, "   1"},   {1535, "   1"},   {1536, "   2"},    {9727, "   9"},
                 {9728, "  10"}, {10239, "  10"}, {10240, "  10"}, {101887, "  99"}, {101889, " 100"}};
    ScratchDir dir;
    std::vector<std::string> expected;
    for (const auto& size : sizes) {
        WavLayout layout;
        layout.bitsPerSample = 8;
        // 44 bytes of headers stand ahead of the data, so the data gets the rest of the wanted
        // length.
        layout.data = Bytes(static_cast<std::size_t>(size.length - 44), 128);
        layout.data.back() = 200;
        // With padding, the 467 data bytes of the 511-byte file would become 468 and the file 512
        // bytes long, which rounds to 1 KB instead of 0.
        layout.padOddChunks = false;  // the length as given, odd or even
        const Bytes wav = buildWav(layout);
        ASSERT_EQ(wav.size(), static_cast<std::size_t>(size.length));
        std::string name = std::to_string(size.length);
        // Zeros fill the number up to six digits, so that the sorted rows come in the order of the
        // table: 511 becomes L000511.WAV.
        name = "L" + std::string(6 - name.size(), '0') + name + ".WAV";
        writeFile(dir / name, wav);
        expected.push_back("    " + name + "  ──→    8 bit │ 44.1 kHz │ " + size.kiloBytes + " KB │");
    }
    const std::vector<std::string> lines = reportLines(runKrivelan(dir.path, {"*.WAV"}));
    ASSERT_EQ(lines.size(), expected.size());
    // Only the start of each row is compared, up to the size column; what follows depends on the
    // samples.
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(0, expected[i].size()), expected[i]);
}

// A rate of 1 has a pitch and converts; 0 and negative rates do not.
TEST(Run, RatesFromOneUpConvert) {
    ScratchDir dir;
    writeFile(dir / "R1.WAV", convertingWav({.sampleRate = 1}));
    writeFile(dir / "R0.WAV", convertingWav({.sampleRate = 0}));
    writeFile(dir / "RNEG.WAV", convertingWav({.sampleRate = -8000}));
    // One decimal of kHz cannot show 1 Hz, so R0 and R1 both read 0.0 kHz and differ only in the
    // last column.
    const std::vector<std::string> expected = {
        "    R0.WAV       ──→   16 bit │  0.0 kHz │    0 KB │ invalid sample rate!",
        "    R1.WAV       ──→   16 bit │  0.0 kHz │    0 KB │ cutted samples:     9",
        "    RNEG.WAV     ──→   16 bit │ -8.0 kHz │    0 KB │ invalid sample rate!",
    };
    EXPECT_EQ(reportLines(runKrivelan(dir.path, {"*.WAV"})), expected);
    EXPECT_EQ(listFolder(dir.path), (std::vector<std::string>{"R0.WAV", "R1.WAV", "R1.XI", "RNEG.WAV"}));
    const Bytes xi = readFile(dir / "R1.XI");
    // Stops the test if the file is missing or short, since bytes 311 and 314 are read next.
    ASSERT_EQ(xi.size(), 338u + 21 * 2);
    EXPECT_EQ(xi[314], 89) << "relative note of 1 Hz";
    EXPECT_EQ(xi[311], 83) << "finetune of 1 Hz";
}

// Both files fail for different reasons, one for its rate and one for its level, and in both cases
// the XI file of an earlier run has to go.
TEST(Run, FileThatIsNotConvertedRemovesItsStaleOutput) {
    ScratchDir dir;
    WavLayout noRate;
    noRate.sampleRate = 0;
    // Loud samples, so that the rate alone keeps this file from converting.
    noRate.data = samples16({5000, 5000});
    writeFile(dir / "NORATE.WAV", buildWav(noRate));
    writeFile(dir / "QUIET.WAV", quietWav());
    writeFile(dir / "NORATE.XI", {'o', 'l', 'd'});
    writeFile(dir / "QUIET.XI", {'o', 'l', 'd'});
    const std::vector<std::string> expected = {
        "    NORATE.WAV   ──→   16 bit │  0.0 kHz │    0 KB │ invalid sample rate!",
        "    QUIET.WAV    ──→    8 bit │ 22.0 kHz │    0 KB │ max amp  0.8% detected!",
    };
    EXPECT_EQ(reportLines(runKrivelan(dir.path, {"*.WAV"})), expected);
    EXPECT_EQ(listFolder(dir.path), (std::vector<std::string>{"NORATE.WAV", "QUIET.WAV"}));
}

#ifndef _WIN32
// Run unprivileged: root writes into read-only folders.
TEST(Run, ReadOnlyFolderGetsTheWriteMessageAndKeepsItsFiles) {
    ScratchDir dir;
    writeFile(dir / "PIANO.WAV", convertingWav());
    // Without the write permission the folder can still be listed and its files read, but nothing
    // can be created in it.
    fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec);
    const std::vector<std::string> expected = {"                       can't write XI file!", PIANO_LINE};
    ConverterProcess converter = startConverter({.folder = dir.path, .arguments = {"*.WAV"}, .unprivileged = true});
    EXPECT_EQ(reportLines(finishConverter(converter)), expected);
    // Entries can be deleted only from a writable folder, so the permission comes back before dir
    // goes out of scope. The checks above do not end the test early, so this line is reached even
    // when they fail.
    fs::permissions(dir.path, fs::perms::owner_all);
    EXPECT_EQ(listFolder(dir.path), std::vector<std::string>{"PIANO.WAV"});
}
#endif

#ifndef _WIN32
// A name of 255 bytes is the longest the file system takes: a 252-character
// name without a dot gets an output name that long; one more gets the write
// message once, on a row of its own, and leaves nothing behind.
TEST(Run, LongestOutputNameTheFileSystemTakes) {
    // The output name adds ".XI": 252 + 3 = 255 bytes still fits, 253 + 3 = 256 does not.
    for (const std::size_t length : {252u, 253u}) {
        SCOPED_TRACE(length);
        ScratchDir dir;
        const std::string name(length, 'k');
        writeFile(dir / name, convertingWav());
        const std::string line = "    KKKKKKKKKKK~ ──→   16 bit │ 44.1 kHz │    0 KB │ cutted samples:     9";
        const RunResult run = runKrivelan(dir.path, {"*"});
        EXPECT_EQ(run.exitStatus, 0);
        if (length == 252) {
            EXPECT_EQ(run.output, "\n\n" + line + "\n\n");
            EXPECT_EQ(listFolder(dir.path), (std::vector<std::string>{std::string(length, 'K') + ".XI", name}));
        } else {
            EXPECT_EQ(run.output, "\n\n" + line + "\n                       can't write XI file!\n\n");
            EXPECT_EQ(listFolder(dir.path), std::vector<std::string>{name});
        }
    }
}

// Each input is closed before the next one opens: many more matches than the
// converter may keep files open all convert.
TEST(Run, MoreMatchesThanOpenFilesAllowedAllConvert) {
    ScratchDir dir;
    // The numbers start at 1000 so that all names have the same length.
    for (int i = 0; i < 200; ++i) writeFile(dir / ("S" + std::to_string(1000 + i) + ".WAV"), convertingWav());
    ConverterProcess converter = startConverter({.folder = dir.path, .arguments = {"*.WAV"}, .openFilesLimit = 64});
    const std::vector<std::string> lines = reportLines(finishConverter(converter));
    EXPECT_EQ(lines.size(), 200u);
    const auto converted = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.ends_with("KB │ cutted samples:     9");
    });
    EXPECT_EQ(converted, 200);
    // 200 inputs and 200 XI files, and nothing else left behind.
    EXPECT_EQ(listFolder(dir.path).size(), 400u);
}

// User and system time together, because a loop of refused writes spends much of its time in the
// kernel.
double processorSeconds(const rusage& usage) {
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Stdout a pipe in non-blocking mode (another process that shares it may set
// that) whose reader lets it fill up for a while: the converter must not
// retry the refused writes at full speed meanwhile, as the Node.js build once
// did, nor drop what the full pipe refused, as the native one once did. Its
// processor time stays well below the time it had to wait, and the reader
// gets the whole report.
TEST(Run, AFullNonBlockingPipeIsWaitedForWithoutSpinningOrLoss) {
    ScratchDir dir;
    for (int i = 0; i < 100; ++i) writeFile(dir / ("S" + std::to_string(1000 + i) + ".WAV"), convertingWav());
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    // A pipe on Linux normally holds 64 KB and would take the whole report at once; one page makes
    // the converter wait.
    ASSERT_GT(fcntl(ends[1], F_SETPIPE_SZ, 4096), 0) << "the report of 9 KB must not fit";
    // The flag belongs to the open pipe end, so the converter's copy of the descriptor has it too.
    // The reading end stays blocking, which the loop below relies on.
    ASSERT_EQ(fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
    // RUSAGE_CHILDREN counts only children that have ended and been waited for. The difference
    // therefore covers this converter alone, as long as no other one is finished between the two
    // readings.
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    ConverterProcess converter = startConverter({.folder = dir.path, .arguments = {"*.WAV"},
                                                 .stdoutTo = ConverterStdout::Descriptor, .stdoutDescriptor = ends[1]});
    // With this copy of the writing end open, read() would never report the end of the pipe and
    // the loop below would not finish.
    close(ends[1]);
    constexpr double WAIT_SECONDS = 2;
    std::this_thread::sleep_for(std::chrono::duration<double>(WAIT_SECONDS));
    std::string received;
    char buffer[4096];
    // The pipe has to be emptied before finishConverter() waits: the converter cannot end while
    // part of its report is still refused.
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<std::size_t>(got));
    close(ends[0]);
    EXPECT_EQ(finishConverter(converter).exitStatus, 0);
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    // Retrying at full speed would use close to the whole 2 seconds of processor time; the limit
    // is 1.
    EXPECT_LT(processorSeconds(after) - processorSeconds(before), WAIT_SECONDS / 2);
    // This run comes after the second reading so that its time is not counted. The rows are
    // compared unsorted, so both runs must list the folder in the same order.
    EXPECT_EQ(received, runKrivelan(dir.path, {"*.WAV"}).output);
}
#endif

#ifndef _WIN32
// Started with descriptor 0 free, the converter gets it for the first file
// it opens, an input among them: every file still lists and converts.
TEST(Run, StandardInputClosedListsAndConvertsEveryFile) {
    ScratchDir dir;
    ScratchDir reference;
    // Two folders with the same files: the reference is converted with standard input open, and
    // the other has to give the same rows and the same XI bytes.
    for (const ScratchDir* folder : {&dir, &reference}) {
        writeFile(*folder / "PIANO.WAV", convertingWav());
        writeFile(*folder / "QUIET.WAV", quietWav());
        writeFile(*folder / "ORGAN.WAV", wav16({5000, 100, -3000, 5000, 7}));
    }
    const RunResult expected = runKrivelan(reference.path, {"*.WAV"});
    // 0 is a valid descriptor, so code that took it for a failed open would lose a file here.
    ConverterProcess converter = startConverter({.folder = dir.path, .arguments = {"*.WAV"}, .stdinClosed = true});
    const RunResult run = finishConverter(converter);
    EXPECT_EQ(reportLines(run), reportLines(expected));
    // Two reports that lack the same row would still be equal; the count rules that out.
    EXPECT_EQ(reportLines(run).size(), 3u);
    EXPECT_EQ(listFolder(dir.path), listFolder(reference.path));
    for (const char* xi : {"PIANO.XI", "ORGAN.XI"}) EXPECT_EQ(readFile(dir / xi), readFile(reference / xi)) << xi;
}
#endif

// The data chunk has to be found by walking the chunks, and its own size has to end the reading,
// not the end of the file.
TEST(Run, DataBehindALargeListChunkAndChunksBehindTheData) {
    ScratchDir dir;
    WavLayout layout = convertingLayout();
    // 70000 bytes put the data at an offset that 16 bits cannot hold.
    layout.chunksBefore.push_back({"LIST", Bytes(70000, 'x')});
    layout.chunksAfter.push_back({"LIST", Bytes(100, 'y')});
    writeFile(dir / "BIG.WAV", buildWav(layout));
    const std::vector<std::string> lines = reportLines(runKrivelan(dir.path, {"BIG.WAV"}));
    // The size column counts the whole file with its LIST chunks, hence 69 KB where the same
    // samples alone show 0.
    EXPECT_EQ(lines, std::vector<std::string>{
                         "    BIG.WAV      ──→   16 bit │ 44.1 kHz │   69 KB │ cutted samples:     9"});
    // Reading on to the end of the file would add the 108 bytes of the last chunk, its 8-byte
    // header included.
    EXPECT_EQ(fs::file_size(dir / "BIG.XI"), 338u + 21 * 2) << "nothing of the chunk behind the data";
}
