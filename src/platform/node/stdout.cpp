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
// Stdout may be a pipe in non-blocking mode (set so by another process that
// shares it), which refuses bytes with EAGAIN while a slow reader leaves it
// full: the writer then sleeps 2 ms at a time, in Atomics.wait on a cell
// that nobody changes, rather than retrying at full speed.
EM_JS(void, nodeWriteStdout, (const char* bytes, int count), {
    const fs = require("fs");
    let data = HEAPU8.subarray(bytes, bytes + count);
    let pause = null;
    while (data.length > 0) {
        try {
            data = data.subarray(fs.writeSync(1, data));
        } catch (error) {
            if (error.code !== "EAGAIN") return;  // a closed pipe: the run goes on without it
            if (pause === null) pause = new Int32Array(new SharedArrayBuffer(4));
            Atomics.wait(pause, 0, 0, 2);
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

// Node's stdout shows the report alone, with no file beside it.
const FileSink* systemFileSink() { return nullptr; }

void writeStdout(std::string_view bytes) { nodeWriteStdout(bytes.data(), static_cast<int>(bytes.size())); }

}  // namespace platform
