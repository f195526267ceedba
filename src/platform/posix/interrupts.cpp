// POSIX interrupts: SIGINT, SIGTERM and SIGHUP remove the temporary output
// and reset the terminal's colours, then end the process as the signal
// would. A closed pipe on stdout does not end the run at all.
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

// While the temporary file and its record may disagree, a cleanup signal is
// only noted, and acted on once they agree again: two flags, where changing
// the signal mask would cost two system calls for every hold.
volatile std::sig_atomic_t interruptsHeld = 0;
volatile std::sig_atomic_t heldSignal = 0;

// An interrupted run on a terminal must not leave the shell in its colours.
volatile std::sig_atomic_t resetTerminalOnInterrupt = 0;

// Removes the temporary file and ends the process as the signal would.
void cleanUpAndEnd(int number) {
    if (interruptNameSet) unlink(interruptName);
    if (resetTerminalOnInterrupt) {
        [[maybe_unused]] const ssize_t ignored = write(STDOUT_FILENO, "\x1b[0m", 4);
    }
    std::signal(number, SIG_DFL);
    std::raise(number);
    sigset_t pending;
    sigemptyset(&pending);
    sigaddset(&pending, number);
    sigprocmask(SIG_UNBLOCK, &pending, nullptr);  // in the handler, the re-raised signal ends the process here
}

void interruptHandler(int number) {
    const int savedErrno = errno;
    if (interruptsHeld) {
        if (heldSignal == 0) heldSignal = number;
    } else {
        cleanUpAndEnd(number);
    }
    errno = savedErrno;
}

}  // namespace

// The fences keep the compiler from moving the record's plain writes across
// the flag, which the handler reads in between.
void files::holdInterrupts() {
    interruptsHeld = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void files::releaseInterrupts() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    interruptsHeld = 0;
    // A signal from here on is handled at once; one noted before, now.
    if (heldSignal != 0) cleanUpAndEnd(heldSignal);
}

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
        // A call of a held stretch that a noted signal interrupts goes on.
        action.sa_flags = SA_RESTART;
        sigaction(number, &action, nullptr);
    }
}

}  // namespace platform
