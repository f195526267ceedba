#include "driver/program_frame.h"

#include "console/console.h"
#include "platform/platform.h"

int runOnConsole(const std::vector<std::string>& arguments, int (*run)(const std::vector<std::string>&)) {
    console::initConsoleForStdout();
    platform::installInterruptCleanup();
    console::clearScreen();
    console::writeLineEnd();
    console::writeLineEnd();
    const int status = run(arguments);
    console::finishConsole();
    return status;
}
