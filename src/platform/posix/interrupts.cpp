// POSIX interrupts: SIGINT, SIGTERM and SIGHUP remove the temporary output
// and reset the terminal's colours, then end the process as the signal
// would. A closed pipe on stdout does not end the run at all.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "krivelan.h"
#include "platform/platform.h"
#include "platform/system_files.h"

namespace platform {
namespace {

// Only what a signal handler may touch: a fixed buffer and a flag.
char interruptName[NAME_CAPACITY + 1];
volatile std::sig_atomic_t interruptNameSet = 0;

const int CLEANUP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// The signal mask from before holdInterrupts, which releaseInterrupts restores.
sigset_t maskBeforeHold;

// An interrupted run on a terminal must not leave the shell in its colours.
volatile std::sig_atomic_t resetTerminalOnInterrupt = 0;

void interruptHandler(int number) {
    const int savedErrno = errno;
    if (interruptNameSet) unlink(interruptName);
    if (resetTerminalOnInterrupt) {
        [[maybe_unused]] const ssize_t ignored = write(STDOUT_FILENO, "\x1b[0m", 4);
    }
    std::signal(number, SIG_DFL);
    std::raise(number);
    sigset_t pending;
    sigemptyset(&pending);
    sigaddset(&pending, number);
    sigprocmask(SIG_UNBLOCK, &pending, nullptr);  // the re-raised signal ends the process here
    errno = savedErrno;
}

}  // namespace

void files::holdInterrupts() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int number : CLEANUP_SIGNALS) sigaddset(&blocked, number);
    sigprocmask(SIG_BLOCK, &blocked, &maskBeforeHold);
}

void files::releaseInterrupts() { sigprocmask(SIG_SETMASK, &maskBeforeHold, nullptr); }

void files::rememberTemporary(std::string_view name) {
    const std::size_t length = std::min(name.size(), NAME_CAPACITY);
    std::memcpy(interruptName, name.data(), length);
    interruptName[length] = '\0';
    interruptNameSet = 1;
}

void files::forgetTemporary() { interruptNameSet = 0; }

void installInterruptCleanup() {
    resetTerminalOnInterrupt = isatty(STDOUT_FILENO) == 1;
    // Writes to a closed pipe then just fail.
    std::signal(SIGPIPE, SIG_IGN);
    for (int number : CLEANUP_SIGNALS) {
        struct sigaction action {};
        // A signal ignored by whoever started us (nohup) stays ignored.
        if (sigaction(number, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) continue;
        action.sa_handler = interruptHandler;
        sigemptyset(&action.sa_mask);
        for (int other : CLEANUP_SIGNALS) sigaddset(&action.sa_mask, other);
        action.sa_flags = 0;
        sigaction(number, &action, nullptr);
    }
}

}  // namespace platform
