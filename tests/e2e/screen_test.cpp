// The converter on a terminal of its own size that is already full of text:
// the final screen, cell for cell and colour for colour, against what the
// run must show.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// A plain row as a terminal of some width shows it: the piece of it from
// offset on, as much as fits one row.
struct ShownRow {
    std::u32string source;
    std::size_t offset = 0;
};

// Where the grid ends the rows: at the last column, and a row that fills it
// exactly moves on at once, so its line end leaves an empty row behind it.
std::vector<ShownRow> rowsOnWidth(const std::vector<std::string>& plainRows, int columns) {
    const std::size_t width = static_cast<std::size_t>(columns);
    std::vector<ShownRow> shown;
    for (const std::string& row : plainRows) {
        const std::u32string cells = cellsOf(row);
        for (std::size_t offset = 0;; offset += width) {
            shown.push_back({cells, offset});
            if (offset + width > cells.size()) break;
        }
    }
    return shown;
}

// Every row the terminal showed since the run cleared it, those that
// scrolled off first, with the blank rows at the end dropped.
std::vector<std::vector<console::Cell>> rowsShown(const TinyTerminal& terminal) {
    std::vector<console::Cell> all = terminal.scrolledOff;
    all.insert(all.end(), terminal.cells.begin(), terminal.cells.end());
    std::vector<std::vector<console::Cell>> rows;
    for (auto at = all.begin(); at != all.end(); at += terminal.columns) rows.emplace_back(at, at + terminal.columns);
    const auto blank = [](const std::vector<console::Cell>& row) {
        return std::all_of(row.begin(), row.end(), [](const console::Cell& cell) { return cell.character == U' '; });
    };
    while (!rows.empty() && blank(rows.back())) rows.pop_back();
    return rows;
}

std::string utf8Of(std::u32string_view characters) {
    std::string text;
    for (char32_t character : characters) {
        char bytes[4];
        text.append(bytes, utf8::encode(character, bytes));
    }
    return text;
}

std::string textOf(const std::vector<console::Cell>& row) {
    std::u32string characters;
    for (const console::Cell& cell : row) characters += cell.character;
    return utf8Of(characters.substr(0, characters.find_last_not_of(U' ') + 1));
}

std::string upperCased(std::string text) {
    for (char& c : text) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return text;
}

}  // namespace

// Rows enough that a screen of 25 rows would have scrolled, and few enough
// that all of them stay on these. The rows' text is what the plain rendering
// of the same run prints; on a terminal narrower than the report rows a row
// goes on in the next one, where the grid ends it.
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
    const std::vector<std::string> plainRows = outputRows(plain.output);
    ASSERT_GT(plainRows.size(), 25u);
    for (const char* outcome : {"cutted samples:", "loop \"detected\"", "max amp", "Oops, no ZeroCross detected!",
                                "invalid sample rate!", "only mono-WAV's supported!", "can't write XI file!"}) {
        EXPECT_NE(plain.output.find(outcome), std::string::npos) << outcome;
    }

    const struct {
        int columns;
        int rows;
    } sizes[] = {{100, 30}, {60, 60}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.columns << " x " << size.rows);
        const std::vector<ShownRow> expected = rowsOnWidth(plainRows, size.columns);
        ASSERT_LT(expected.size(), static_cast<std::size_t>(size.rows));
        ConverterProcess converter = startConverter({.folder = dir.path,
                                                     .arguments = {"*.WAV"},
                                                     .stdoutTo = ConverterStdout::Terminal,
                                                     .terminalColumns = size.columns,
                                                     .terminalRows = size.rows});
        const RunResult run = finishConverter(converter);
        EXPECT_EQ(run.exitStatus, 0);
        TinyTerminal terminal(size.columns, size.rows);
        terminal.run(run.output);
        EXPECT_TRUE(terminal.faults.empty()) << terminal.faults.front();

        for (int row = 1; row <= size.rows; ++row) {
            SCOPED_TRACE(testing::Message() << "row " << row);
            const std::size_t index = static_cast<std::size_t>(row - 1);
            const ShownRow shown = index < expected.size() ? expected[index] : ShownRow{};
            for (int column = 1; column <= size.columns; ++column) {
                const std::size_t at = shown.offset + static_cast<std::size_t>(column - 1);
                const char32_t character = at < shown.source.size() ? shown.source[at] : U' ';
                const console::Cell cell = terminal.at(column, row);
                ASSERT_EQ(cell.character, character) << "column " << column << ": " << terminal.rowText(row);
                if (character != U' ') {
                    ASSERT_EQ(cell.colour, layoutColour(shown.source, static_cast<int>(at) + 1))
                        << "column " << column << ": " << terminal.rowText(row);
                }
            }
        }
        EXPECT_EQ(terminal.row, static_cast<int>(expected.size()) + 1) << "the last line end arrived";
        EXPECT_EQ(terminal.column, 1);
        EXPECT_EQ(terminal.colour, console::DEFAULT_COLOUR) << "the colours are reset at the end";
    }
}

// Each message that ends a run in light red, the hint below it in light grey,
// in a pipe and on a terminal alike. The pattern makes a message of more than
// 6,000 bytes, more than the renderings collect before handing out, and more
// rows than the terminal has: what scrolled off counts too.
TEST(Screen, MessagesThatEndTheRunComeOutWholeInTheirColours) {
    ScratchDir dir;
    // Characters of one to four bytes, so that pieces of every length meet
    // the collection's end.
    std::u32string characters;
    for (int i = 0; characters.size() < 6000; ++i) {
        characters += U"nö_such_日本🎹_";
        for (char digit : std::to_string(i)) characters += static_cast<char32_t>(digit);
    }
    characters.resize(6000);
    const std::string pattern = utf8Of(characters);
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{pattern}, "No such file found: '" + upperCased(pattern) + "'"},
        {{"*.WAV", "5%"}, "Only integer % values 0...100 accepted or -1 for 'idiot' mode!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.substr(0, 30));
        std::vector<std::string> expected = {"", ""};
        const std::u32string message = cellsOf(c.message);
        for (std::size_t at = 0; at < message.size(); at += 80) expected.push_back(utf8Of(message.substr(at, 80)));
        expected.push_back("Call KRIVELAN /? for commandline description!");

        const RunResult plain = runKrivelan(dir.path, c.arguments);
        EXPECT_TRUE(outputRows(plain.output) == expected) << plain.output.size() << " bytes:\n" << plain.output;
        ConverterProcess converter =
            startConverter({.folder = dir.path, .arguments = c.arguments, .stdoutTo = ConverterStdout::Terminal});
        const RunResult run = finishConverter(converter);
        TinyTerminal terminal(80, 25);
        terminal.run(run.output);
        EXPECT_TRUE(terminal.faults.empty()) << terminal.faults.front();
        const std::vector<std::vector<console::Cell>> shown = rowsShown(terminal);
        ASSERT_EQ(shown.size(), expected.size());
        for (std::size_t row = 0; row < shown.size(); ++row) {
            ASSERT_EQ(textOf(shown[row]), expected[row]) << "row " << row + 1;
            const int colour = row == expected.size() - 1 ? console::LIGHT_GREY : console::LIGHT_RED;
            for (std::size_t column = 0; column < utf8::countCharacters(expected[row]); ++column) {
                ASSERT_EQ(shown[row][column].colour, colour) << "row " << row + 1 << ", column " << column + 1;
            }
        }
    }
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
