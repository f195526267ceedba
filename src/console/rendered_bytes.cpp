#include "console/rendered_bytes.h"

#include <array>
#include <cstddef>
#include <string>

#include "console/inspection.h"
#include "platform/platform.h"

namespace console {
namespace {

struct RenderedBytes {
    std::array<char, 4096> bytes{};
    std::size_t length = 0;
    std::string* sink = nullptr;
};

RenderedBytes output;

void handOut(std::string_view bytes) {
    if (output.sink != nullptr) {
        output.sink->append(bytes);
    } else {
        platform::writeStdout(bytes);
    }
}

}  // namespace

// A piece longer than the whole collection goes out on its own, behind what
// was collected before it.
void emitBytes(std::string_view piece) {
    if (output.length + piece.size() > output.bytes.size()) flushBytes();
    if (piece.size() > output.bytes.size()) {
        handOut(piece);
        return;
    }
    for (char byte : piece) output.bytes[output.length++] = byte;
}

void flushBytes() {
    if (output.length == 0) return;
    handOut({output.bytes.data(), output.length});
    output.length = 0;
}

void captureRenderedBytes(std::string* sink) { output.sink = sink; }

}  // namespace console
