// Helpers shared by the platform tests: running inside a scratch folder, and
// running a piece of code in a child process.
#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "support/in_scratch_folder.h"
#include "support/scratch_dir.h"
#include "support/wav_builder.h"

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
