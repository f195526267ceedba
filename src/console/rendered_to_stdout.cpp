/*
 * Passes rendered bytes straight on to the platform's stdout.
 */
#include "console/rendered_bytes.h"
#include "platform/platform.h"

namespace console {

void handOutRendered(std::string_view bytes) { platform::writeStdout(bytes); }

}  // namespace console
