#include "console/rendered_bytes.h"

#include <array>
#include <cstddef>

namespace console {
namespace {

struct RenderedBytes {
    std::array<char, 4096> bytes{};
    std::size_t length = 0;
};

RenderedBytes output;

}  // namespace

// A piece longer than the whole collection goes out on its own, behind what
// was collected before it.
void emitBytes(std::string_view piece) {
    if (output.length + piece.size() > output.bytes.size()) flushBytes();
    if (piece.size() > output.bytes.size()) {
        handOutRendered(piece);
        return;
    }
    for (char byte : piece) output.bytes[output.length++] = byte;
}

void flushBytes() {
    if (output.length == 0) return;
    handOutRendered({output.bytes.data(), output.length});
    output.length = 0;
}

}  // namespace console
