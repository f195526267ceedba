// Stdout of the converter built for Node.js, which runs the POSIX file layer
// on Node's file system: the bytes go straight to Node's own stdout, whose
// terminal, if it is one, takes the escape sequences.
#include <emscripten.h>

#include "platform/platform.h"

namespace platform {
namespace {

EM_JS(int, nodeStdoutColumns, (), {
    return require("tty").isatty(1) ? (process.stdout.columns || 80) : 0;
});
EM_JS(int, nodeStdoutRows, (), { return require("tty").isatty(1) ? (process.stdout.rows || 25) : 0; });
EM_JS(void, nodeWriteStdout, (const char* bytes, int count), {
    const fs = require("fs");
    let data = HEAPU8.subarray(bytes, bytes + count);
    while (data.length > 0) {
        try {
            data = data.subarray(fs.writeSync(1, data));
        } catch (error) {
            if (error.code !== "EAGAIN") return;  // a closed pipe: the run goes on without it
        }
    }
});

}  // namespace

StdoutScreen prepareStdout() {
    StdoutScreen screen;
    const int columns = nodeStdoutColumns();
    screen.terminal = columns > 0;
    if (screen.terminal) {
        screen.columns = columns;
        screen.rows = nodeStdoutRows();
    }
    return screen;
}

void writeStdout(std::string_view bytes) { nodeWriteStdout(bytes.data(), static_cast<int>(bytes.size())); }

}  // namespace platform
