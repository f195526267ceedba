#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace {

// Runs body in a child whose stdout is the write end of a pipe, or a pseudo
// terminal that reports terminalSize; returns the wait status. Reads what
// the child writes while it runs, into output, or closes the read end at
// once when output is nullptr.
template <typename Body>
int runWithStdout(Body body, std::string* output, const winsize* terminalSize = nullptr) {
    int ends[2];
    if (terminalSize == nullptr) {
        if (pipe(ends) != 0) return -1;
    } else {
        ends[0] = posix_openpt(O_RDWR | O_NOCTTY);
        if (ends[0] < 0 || grantpt(ends[0]) != 0 || unlockpt(ends[0]) != 0) return -1;
        ends[1] = open(ptsname(ends[0]), O_RDWR | O_NOCTTY);
        if (ends[1] < 0 || ioctl(ends[1], TIOCSWINSZ, terminalSize) != 0) return -1;
    }
    if (output == nullptr) close(ends[0]);
    const pid_t child = fork();
    if (child == 0) {
        dup2(ends[1], STDOUT_FILENO);
        close(ends[1]);
        if (output != nullptr) close(ends[0]);
        _exit(body());
    }
    close(ends[1]);
    if (output != nullptr) {
        // A terminal whose other end is closed reports EIO instead of an end.
        char buffer[65536];
        ssize_t got;
        while ((got = read(ends[0], buffer, sizeof buffer)) > 0) output->append(buffer, static_cast<std::size_t>(got));
        close(ends[0]);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// What prepareStdout tells of stdout: "1 100x30 own" is a terminal of 100
// columns and 30 rows with a rendering of the system's own.
int describeStdout() {
    const platform::StdoutScreen screen = platform::prepareStdout();
    platform::writeStdout(std::to_string(screen.terminal) + " " + std::to_string(screen.columns) + "x" +
                          std::to_string(screen.rows) + (screen.systemRenderer ? " own" : ""));
    return 0;
}

TEST(TerminalTest, PipeIsNoTerminalAndHasTheDefaultSize) {
    std::string output;
    const int status = runWithStdout(describeStdout, &output);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(output, "0 80x25");
}

// The size a terminal reports, however small; a size of 0 in either
// direction is no size, and the default of 80 x 25 holds.
TEST(TerminalTest, TerminalHasTheSizeItReports) {
    const struct {
        unsigned short columns;
        unsigned short rows;
        const char* described;
    } cases[] = {
        {100, 30, "1 100x30"}, {80, 1, "1 80x1"}, {1, 1, "1 1x1"},
        {100, 0, "1 80x25"},   {0, 30, "1 80x25"}, {0, 0, "1 80x25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
        winsize size{};
        size.ws_col = c.columns;
        size.ws_row = c.rows;
        std::string output;
        const int status = runWithStdout(describeStdout, &output, &size);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(output, c.described);
    }
}

// More than a pipe holds, so the writes are short and must be resumed while
// the reader drains the pipe.
TEST(TerminalTest, LongWritesArriveWhole) {
    std::string text;
    for (int i = 0; text.size() < 1'000'000; ++i) text += std::to_string(i) + '\n';
    std::string output;
    const int status = runWithStdout(
        [&] {
            platform::writeStdout(text);
            return 0;
        },
        &output);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(output, text);
}

TEST(TerminalTest, ClosedPipeDoesNotEndTheRun) {
    const int status = runWithStdout(
        [] {
            platform::installInterruptCleanup();
            platform::writeStdout("nobody reads this");
            platform::writeStdout("nor this");
            return 7;
        },
        nullptr);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

}  // namespace
