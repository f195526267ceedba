// A page that is closed or reloaded ends its worker, and with it every XI
// file that was held; nothing partial can outlive it, so there is nothing to
// clean up.
#include "platform/platform.h"

namespace platform {

void installInterruptCleanup() {}

}  // namespace platform
