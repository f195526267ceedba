#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/platform.h"

namespace {

// Runs body in a child whose stdout is the write end of a pipe; returns the
// wait status. Reads what the child writes while it runs, into output, or
// closes the read end at once when output is nullptr.
template <typename Body>
int runWithStdoutPipe(Body body, std::string* output) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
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
        char buffer[65536];
        ssize_t got;
        while ((got = read(ends[0], buffer, sizeof buffer)) > 0) output->append(buffer, static_cast<std::size_t>(got));
        close(ends[0]);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST(TerminalTest, PipeIsNoTerminalAndHasTheDefaultSize) {
    std::string output;
    const int status = runWithStdoutPipe(
        [] {
            const platform::StdoutScreen screen = platform::prepareStdout();
            const std::string line = std::to_string(screen.terminal) + " " + std::to_string(screen.columns) + "x" +
                                     std::to_string(screen.rows) + (screen.systemRenderer ? " own" : "");
            platform::writeStdout(line);
            return 0;
        },
        &output);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(output, "0 80x25");
}

// More than a pipe holds, so the writes are short and must be resumed while
// the reader drains the pipe.
TEST(TerminalTest, LongWritesArriveWhole) {
    std::string text;
    for (int i = 0; text.size() < 1'000'000; ++i) text += std::to_string(i) + '\n';
    std::string output;
    const int status = runWithStdoutPipe(
        [&] {
            platform::writeStdout(text);
            return 0;
        },
        &output);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(output, text);
}

TEST(TerminalTest, ClosedPipeDoesNotEndTheRun) {
    const int status = runWithStdoutPipe(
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
