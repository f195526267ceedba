// Interrupts held while a temporary file and its record change together: a
// cleanup signal then waits, and acts on the record as it stands once they
// are released.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/system_files.h"
#include "platform/platform_fixtures.h"

namespace {

using InterruptsTest = InScratchFolder;

bool createFile(const char* name) {
    const int handle = open(name, O_CREAT | O_EXCL | O_WRONLY, 0666);
    return handle >= 0 && close(handle) == 0;
}

TEST_F(InterruptsTest, ASignalWhileHeldActsOnRelease) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const int status = runInChild([signal] {
            platform::installInterruptCleanup();
            if (!createFile("TEMPORARY")) return 1;
            platform::files::holdInterrupts();
            std::raise(signal);
            // Still running: the signal only was noted.
            if (!createFile("WENT-ON")) return 1;
            platform::files::rememberTemporary("TEMPORARY");
            platform::files::releaseInterrupts();
            return 2;
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(listFolder("."), std::vector<std::string>{"WENT-ON"});
        std::remove("WENT-ON");
    }
}

}  // namespace
