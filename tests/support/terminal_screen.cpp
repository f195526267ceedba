// Runs this build's converter (or krivelan-pack) in a folder on an 80 x 25
// pseudo terminal and prints what a user of that terminal sees, for tests
// written in other languages (the browser test sets it beside the page's
// console grid):
//
//   terminal_screen [--pack] FOLDER [NAME=VALUE ...] -- [ARGUMENT ...]
//
// prints "status N" (-1: it did not start), a "fault TEXT" line for each
// thing the terminal could not play, then for every row, scrolled-off ones first, "row " and its 80
// characters (UTF-8) and "colours " and their colours (-1: the default).
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "support/converter_run.h"
#include "support/tiny_terminal.h"
#include "utf8.h"

namespace {

constexpr int COLUMNS = 80;
constexpr int ROWS = 25;

void printRow(const console::Cell* cells) {
    std::string text = "row ";
    std::string colours = "colours";
    for (int c = 0; c < COLUMNS; ++c) {
        char bytes[4];
        text.append(bytes, utf8::encode(cells[c].character, bytes));
        colours += ' ';
        colours += std::to_string(cells[c].colour);
    }
    std::printf("%s\n%s\n", text.c_str(), colours.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const bool pack = argc > 1 && std::string_view(argv[1]) == "--pack";
    const int first = pack ? 2 : 1;
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: terminal_screen [--pack] FOLDER [NAME=VALUE ...] -- [ARGUMENT ...]\n");
        return 2;
    }
    ConverterRun run{.folder = argv[first], .program = pack ? Program::Pack : Program::Converter,
                     .stdoutTo = ConverterStdout::Terminal, .terminalColumns = COLUMNS, .terminalRows = ROWS};
    int i = first + 1;
    for (; i < argc && std::string_view(argv[i]) != "--"; ++i) run.environment.emplace_back(argv[i]);
    for (++i; i < argc; ++i) run.arguments.emplace_back(argv[i]);

    ConverterProcess process = startConverter(run);
    const RunResult result = finishConverter(process);
    TinyTerminal terminal(COLUMNS, ROWS);
    terminal.run(result.output);

    std::printf("status %d\n", result.exitStatus);
    for (const std::string& fault : terminal.faults) std::printf("fault %s\n", fault.c_str());
    for (std::size_t start = 0; start < terminal.scrolledOff.size(); start += COLUMNS) {
        printRow(&terminal.scrolledOff[start]);
    }
    for (std::size_t start = 0; start < terminal.cells.size(); start += COLUMNS) printRow(&terminal.cells[start]);
    return 0;
}
