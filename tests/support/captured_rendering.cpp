/*
 * Appends the rendered bytes to the string a test has set, or writes them to stdout while none is
 * set.
 */
#include "support/captured_rendering.h"

#include "console/rendered_bytes.h"
#include "platform/platform.h"

namespace support {
namespace {

// Borrowed, so the string must outlive the capture.
std::string* capturing = nullptr;

}  // namespace

void captureRenderedBytes(std::string* sink) { capturing = sink; }

}  // namespace support

namespace console {

void handOutRendered(std::string_view bytes) {
    if (support::capturing != nullptr) {
        support::capturing->append(bytes);
    } else {
        platform::writeStdout(bytes);
    }
}

}  // namespace console
