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

}  // namespace

void emitBytes(std::string_view piece) {
    if (output.length + piece.size() > output.bytes.size()) flushBytes();
    for (char byte : piece) output.bytes[output.length++] = byte;
}

void flushBytes() {
    if (output.length == 0) return;
    const std::string_view pending(output.bytes.data(), output.length);
    if (output.sink != nullptr) {
        output.sink->append(pending);
    } else {
        platform::writeStdout(pending);
    }
    output.length = 0;
}

void captureRenderedBytes(std::string* sink) { output.sink = sink; }

}  // namespace console
