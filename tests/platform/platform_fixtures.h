// Helpers shared by the platform tests: running inside a scratch folder, and
// running a piece of code in a child process.
#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>

#include "support/scratch_dir.h"
#include "support/wav_builder.h"

// Outputs always go to the current directory, so these tests run in a
// scratch folder and return to where they started.
class InScratchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        home = std::filesystem::current_path();
        std::filesystem::current_path(scratch.path);
    }
    void TearDown() override { std::filesystem::current_path(home); }

    ScratchDir scratch;
    std::filesystem::path home;
};

#ifndef _WIN32
// Runs body in a forked child, which ends with body's result as its exit
// status; returns the raw wait status.
template <typename Body>
int runInChild(Body body) {
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}
#endif
