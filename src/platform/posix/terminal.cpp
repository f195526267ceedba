// POSIX stdout: whether it is a terminal, its size, and writing to it.
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/layer.h"

namespace platform {

// A terminal takes the escape sequences itself, so POSIX has no rendering of
// its own.
StdoutScreen prepareStdout() {
    StdoutScreen screen;
    screen.terminal = isatty(STDOUT_FILENO) == 1;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        screen.columns = size.ws_col;
        screen.rows = size.ws_row;
    }
    return screen;
}

// A terminal shows the report alone, with no file beside it.
const FileSink* systemFileSink() { return nullptr; }

void writeStdout(std::string_view bytes) {
    posix::writeAllTo(STDOUT_FILENO, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace platform
