#include "driver/program_frame.h"

#include <memory>

#include "console/console.h"
#include "platform/platform.h"

int runOnConsole(const std::vector<std::string>& arguments,
                 int (*run)(const std::vector<std::string>&, RunContext& context)) {
    // Off the stack, which a run's names and headers would crowd on some systems.
    const auto context = std::make_unique<RunContext>();
    context->files = platform::systemFileSink();
    console::initConsoleForStdout(context->screen);
    platform::installInterruptCleanup();
    console::clearScreen();
    console::writeLineEnd();
    console::writeLineEnd();
    const int status = run(arguments, *context);
    console::finishConsole();
    return status;
}
