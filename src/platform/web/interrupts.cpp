// A page that is closed or reloaded ends its worker, and with it every XI
// file that was held; nothing partial can outlive it, so there is nothing to
// clean up.
#include "platform/platform.h"
#include "platform/system_files.h"

namespace platform {

void installInterruptCleanup() {}

void files::holdInterrupts() {}
void files::releaseInterrupts() {}
void files::rememberTemporary(std::string_view) {}
void files::forgetTemporary() {}

}  // namespace platform
