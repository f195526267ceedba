// Windows interrupts: Ctrl+C, Ctrl+Break and closing the console window
// remove the temporary output and restore the console, then end the process
// through the system's default handler.
#include <algorithm>

#include "platform/platform.h"
#include "platform/system_files.h"
#include "platform/windows/layer.h"

namespace platform {
namespace {

// The control handler runs on a thread of its own. It takes this lock and
// never gives it back; the main thread holds it while it creates, renames or
// removes a temporary file.
SRWLOCK temporaryLock = SRWLOCK_INIT;
wchar_t interruptName[64];
bool interruptNameSet = false;

// Ctrl+C that was ignored at start stays ignored: the system then never
// calls this.
BOOL WINAPI interruptHandler(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    AcquireSRWLockExclusive(&temporaryLock);
    if (interruptNameSet) DeleteFileW(interruptName);
    windows::restoreConsole();
    return FALSE;
}

}  // namespace

void files::holdInterrupts() { AcquireSRWLockExclusive(&temporaryLock); }
void files::releaseInterrupts() { ReleaseSRWLockExclusive(&temporaryLock); }

// Temporary names are short and local (platform/temporary_name.h).
void files::rememberTemporary(std::string_view name) {
    windows::WidePath path;
    if (!windows::makeLocalName(path, name)) return;
    const std::size_t length = std::min(path.length, std::size(interruptName) - 1);
    std::copy(path.text, path.text + length, interruptName);
    interruptName[length] = L'\0';
    interruptNameSet = true;
}

void files::forgetTemporary() { interruptNameSet = false; }

void installInterruptCleanup() { SetConsoleCtrlHandler(interruptHandler, TRUE); }

}  // namespace platform
