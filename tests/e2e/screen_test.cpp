// The converter on a terminal of its own size that is already full of text:
// the final screen, cell for cell and colour for colour, against what the
// run must show.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "support/converter_run.h"
#include "support/scratch_dir.h"
#include "support/tiny_terminal.h"
#include "support/wav_builder.h"
#include "utf8.h"

namespace {

constexpr int COLUMNS = 100;
constexpr int ROWS = 30;

// One file for each outcome of a run without idiot mode, and a blocked output.
void writeOutcomes(const ScratchDir& dir) {
    writeFile(dir / "PIANO.WAV", convertingWav());
    writeFile(dir / "ORGAN-LOOP.WAV", wav16({5000, 100, -3000, 5000, 7}));
    writeFile(dir / "QUIET.WAV", wav8(std::vector<int>(100, 129), 22050));
    std::vector<int> offset(100, 200);
    offset[98] = 129;  // on the same side, near silence: no loop either
    writeFile(dir / "OFFSET.WAV", wav8(offset, 11025));
    writeFile(dir / "NORATE.WAV", convertingWav({.sampleRate = 0}));
    WavLayout stereo;
    stereo.channels = 2;
    stereo.data = samples16({1, 2, 3, 4});
    writeFile(dir / "STEREO.WAV", buildWav(stereo));
    writeFile(dir / "BLOCKED.WAV", convertingWav());
    std::filesystem::create_directory(dir / "BLOCKED.XI");
}

std::u32string cellsOf(std::string_view text) {
    std::u32string cells;
    for (; !text.empty(); text.remove_prefix(utf8::decode(text).length)) cells.push_back(utf8::decode(text).codePoint);
    return cells;
}

bool standsAt(const std::u32string& row, int column, std::u32string_view text) {
    return row.size() >= static_cast<std::size_t>(column - 1) + text.size() &&
           row.compare(static_cast<std::size_t>(column - 1), text.size(), text) == 0;
}

// The colour of a character of a report row, by the report's layout: names
// and labels light grey, numbers and results white, problems light red.
int layoutColour(const std::u32string& row, int column) {
    using namespace console;
    if (!standsAt(row, 18, U"──→")) return LIGHT_RED;  // a row of its own: the write message
    if (column <= 20) return LIGHT_GREY;
    if (standsAt(row, 23, U"Oops")) return column <= 50 ? LIGHT_RED : LIGHT_GREY;
    if (!standsAt(row, 52, U"│")) return LIGHT_RED;  // a rejected file's message
    const bool label = (column >= 27 && column <= 32) || (column >= 38 && column <= 43) || column >= 49;
    if (column <= 53) return label ? LIGHT_GREY : WHITE;
    if (standsAt(row, 54, U"cutted samples: ")) return column < 70 ? LIGHT_GREY : WHITE;
    if (standsAt(row, 54, U"max amp") || standsAt(row, 54, U"invalid")) return LIGHT_RED;
    return WHITE;
}

}  // namespace

// Rows enough that a screen of 25 rows would have scrolled, and few enough
// that all of them stay on this one. The rows' text is what the plain
// rendering of the same run prints.
TEST(Screen, RunOnATerminalOfItsOwnSizeFullOfText) {
    ScratchDir dir;
    writeOutcomes(dir);
    for (int i = 10; i < 26; ++i) {
        std::vector<int> samples(static_cast<std::size_t>(i), 128);
        samples.push_back(200);
        samples.push_back(60);
        writeFile(dir / ("NOTE" + std::to_string(i) + ".WAV"), wav8(samples));
    }
    const RunResult plain = runKrivelan(dir.path, {"*.WAV"});
    ASSERT_TRUE(plain.output.ends_with('\n')) << "every row ends";
    std::vector<std::string> expected = outputRows(plain.output);
    ASSERT_GT(expected.size(), 25u);
    ASSERT_LT(expected.size(), static_cast<std::size_t>(ROWS));
    for (const char* outcome : {"cutted samples:", "loop \"detected\"", "max amp", "Oops, no ZeroCross detected!",
                                "invalid sample rate!", "only mono-WAV's supported!", "can't write XI file!"}) {
        EXPECT_NE(plain.output.find(outcome), std::string::npos) << outcome;
    }
    const int cursorRow = static_cast<int>(expected.size()) + 1;
    expected.resize(ROWS);

    ConverterProcess converter = startConverter({.folder = dir.path,
                                                 .arguments = {"*.WAV"},
                                                 .stdoutTo = ConverterStdout::Terminal,
                                                 .terminalColumns = COLUMNS,
                                                 .terminalRows = ROWS});
    const RunResult run = finishConverter(converter);
    EXPECT_EQ(run.exitStatus, 0);
    TinyTerminal terminal(COLUMNS, ROWS);
    terminal.run(run.output);
    EXPECT_TRUE(terminal.faults.empty()) << terminal.faults.front();

    for (int row = 1; row <= ROWS; ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        const std::u32string cells = cellsOf(expected[static_cast<std::size_t>(row - 1)]);
        for (int column = 1; column <= COLUMNS; ++column) {
            const std::size_t index = static_cast<std::size_t>(column - 1);
            const console::Cell shown = terminal.at(column, row);
            const char32_t character = index < cells.size() ? cells[index] : U' ';
            ASSERT_EQ(shown.character, character) << "column " << column << ": " << terminal.rowText(row);
            if (character != U' ') {
                ASSERT_EQ(shown.colour, layoutColour(cells, column)) << "column " << column << ": " << terminal.rowText(row);
            }
        }
    }
    EXPECT_EQ(terminal.row, cursorRow) << "the last line end arrived";
    EXPECT_EQ(terminal.column, 1);
    EXPECT_EQ(terminal.colour, console::DEFAULT_COLOUR) << "the colours are reset at the end";
}
// Starting the converter on a terminal that fails part way keeps no
// descriptor open: in a child whose limit leaves one descriptor free, the
// terminal's first end opens and its second does not.
TEST(Screen, ATerminalThatCannotBeSetUpLeavesNoDescriptorOpen) {
    const pid_t child = fork();
    if (child == 0) {
        const int lowest = dup(STDIN_FILENO);
        close(lowest);
        const rlimit limit{static_cast<rlim_t>(lowest + 1), static_cast<rlim_t>(lowest + 1)};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(2);
        try {
            startConverter({.folder = ".", .stdoutTo = ConverterStdout::Terminal});
            _exit(3);
        } catch (const std::runtime_error&) {
        }
        _exit(dup(STDIN_FILENO) == lowest ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a descriptor stayed open, 2: no limit, 3: the terminal was set up";
}
#endif
