#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/system_files.h"
#include "platform/temporary_name.h"
#include "platform_fixtures.h"
#include "support/failing_files.h"
#include "support/memory_files.h"

namespace {

namespace fs = std::filesystem;

const Bytes OLD_CONTENT = {'o', 'l', 'd'};
// Longer than OLD_CONTENT and different from its first byte, so a partial overwrite cannot pass
// for either content.
const Bytes NEW_CONTENT = {'n', 'e', 'w', '!', '!'};

class OutputTest : public InScratchFolder {
protected:
    // Creates PIANO.XI's temporary file and writes NEW_CONTENT into it.
    void writeNew(platform::OutputFile& output, const char* name = "PIANO.XI") {
        ASSERT_TRUE(platform::createOutput(output, name));
        // Split into 2 and 3 bytes, so that the file also shows whether separate writes are joined
        // in order.
        platform::writeOutput(output, NEW_CONTENT.data(), 2);
        platform::writeOutput(output, NEW_CONTENT.data() + 2, NEW_CONTENT.size() - 2);
    }
    // Passed to the commit by tests that have no input open, so no file counts as the input.
    const platform::FileIdentity noInput{};
};

// Whether this folder's file system makes files without a name that can be
// given one through /proc, as Linux's O_TMPFILE does on most of them.
bool folderHasUnnamedFiles() {
#if defined(O_TMPFILE) && !defined(_WIN32)
    const int handle = open(".", O_TMPFILE | O_WRONLY, 0600);
    if (handle < 0) return false;
    const std::string entry = "/proc/self/fd/" + std::to_string(handle);
    const bool nameable = access(entry.c_str(), F_OK) == 0;
    close(handle);
    return nameable;
#else
    return false;
#endif
}

TEST_F(OutputTest, CommitPutsTheFileInPlace) {
    platform::OutputFile output;
    writeNew(output);
    // A file without a name where the system has them, else a temporary file.
    const std::string temporary(output.temporaryName.view());
    EXPECT_EQ(temporary.empty(), folderHasUnnamedFiles()) << temporary;
    if (temporary.empty()) {
        EXPECT_TRUE(listFolder(".").empty()) << "nothing in the folder yet";
    } else {
        EXPECT_TRUE(temporary.starts_with(platform::TEMPORARY_PREFIX) && temporary.ends_with(platform::TEMPORARY_SUFFIX))
            << temporary;
        EXPECT_EQ(listFolder("."), std::vector<std::string>{temporary}) << "nothing under the final name yet";
    }
    EXPECT_TRUE(platform::commitOutput(output, noInput));
    EXPECT_EQ(listFolder("."), std::vector<std::string>{"PIANO.XI"});
    EXPECT_EQ(readFile("PIANO.XI"), NEW_CONTENT);
    EXPECT_FALSE(output.open);
}

// An output gets the mode of any new file: read and write for all, less what
// the umask takes away, as other programs' files get it.
#ifndef _WIN32
TEST_F(OutputTest, PlacedFileHasTheModeTheUmaskLeaves) {
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
        const mode_t before = umask(mask);
        platform::OutputFile output;
        writeNew(output);
        const bool placed = platform::commitOutput(output, noInput);
        umask(before);
        ASSERT_TRUE(placed);
        struct stat status {};
        ASSERT_EQ(stat("PIANO.XI", &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask) << std::oct << (status.st_mode & 07777);
    }
}
#endif

#ifndef _WIN32
// The number of the temporary name the next output takes: the one after
// that of an output put in place over a file now. Over a file, since an
// output without a name takes a temporary name only when its final one is
// taken.
unsigned nextTemporaryNumber() {
    writeFile("PROBE.XI", OLD_CONTENT);
    platform::OutputFile probe;
    EXPECT_TRUE(platform::createOutput(probe, "PROBE.XI"));
    EXPECT_TRUE(platform::commitOutput(probe, {}));
    fs::remove("PROBE.XI");
    const std::string name(probe.temporaryName.view());
    const std::size_t dash = name.rfind('-');
    return static_cast<unsigned>(std::stoul(name.substr(dash + 1))) + 1;
}

// Entries already standing under the next temporary names (planted links,
// leftovers of a process with the same id) are skipped, never opened, for
// up to a thousand names in a row; past that the output is refused, and
// the file it was to replace stays.
TEST_F(OutputTest, TakenTemporaryNamesAreSkippedAThousandAtMost) {
    writeFile("TARGET", OLD_CONTENT);
    for (const unsigned taken : {999u, 1000u}) {
        SCOPED_TRACE(taken);
        const unsigned next = nextTemporaryNumber();
        std::vector<std::string> planted;
        for (unsigned n = next; n < next + taken; ++n) {
            planted.emplace_back(platform::temporaryName(n).view());
            fs::create_symlink("TARGET", planted.back());
        }
        writeFile("PIANO.XI", OLD_CONTENT);
        platform::OutputFile output;
        const bool placed = platform::createOutput(output, "PIANO.XI") &&
                            (platform::writeOutput(output, NEW_CONTENT.data(), NEW_CONTENT.size()),
                             platform::commitOutput(output, noInput));
        EXPECT_EQ(placed, taken < 1000);
        EXPECT_FALSE(output.open);
        EXPECT_EQ(readFile("PIANO.XI"), placed ? NEW_CONTENT : OLD_CONTENT);
        if (placed) {
            EXPECT_EQ(output.temporaryName.view(), platform::temporaryName(next + taken).view());
        }
        fs::remove("PIANO.XI");
        EXPECT_EQ(readFile("TARGET"), OLD_CONTENT);
        for (const std::string& name : planted) {
            EXPECT_TRUE(fs::is_symlink(name)) << name;
            fs::remove(name);
        }
        EXPECT_EQ(listFolder("."), std::vector<std::string>{"TARGET"});
    }
}
#endif

#ifndef _WIN32
TEST_F(OutputTest, ExistingFileOrLinkIsReplacedNeverWrittenThrough) {
    writeFile("TARGET", OLD_CONTENT);
    fs::create_symlink("TARGET", "LINK.XI");
    writeFile("FILE.XI", OLD_CONTENT);
    for (const char* name : {"LINK.XI", "FILE.XI"}) {
        platform::OutputFile output;
        writeNew(output, name);
        EXPECT_TRUE(platform::commitOutput(output, noInput)) << name;
        EXPECT_FALSE(fs::is_symlink(name)) << name;
        EXPECT_EQ(readFile(name), NEW_CONTENT) << name;
    }
    EXPECT_EQ(readFile("TARGET"), OLD_CONTENT);
    EXPECT_EQ(listFolder("."), (std::vector<std::string>{"FILE.XI", "LINK.XI", "TARGET"}));
}
#endif

TEST_F(OutputTest, RefusedCommitsLeaveNothingBehind) {
    fs::create_directory("DIR.XI");
    writeFile("SELF.XI", OLD_CONTENT);
    writeFile("IN.WAV", OLD_CONTENT);
    // HARD.XI and IN.WAV are two names of one file, so comparing names would miss that the output
    // is about to replace the input. Only the identity tells.
    fs::create_hard_link("IN.WAV", "HARD.XI");
    writeFile("FAIL.XI", OLD_CONTENT);
    const auto before = listFolder(".");
    struct Refusal {
        const char* finalName;
        const char* input;  // opened as the input; nullptr: none
        std::uint64_t failFrom;
    };
    const Refusal refusals[] = {
        {"DIR.XI", nullptr, UINT64_MAX},  // rename cannot replace a directory
        {"SELF.XI", "SELF.XI", UINT64_MAX},
        {"HARD.XI", "IN.WAV", UINT64_MAX},
        {"FAIL.XI", nullptr, 3},  // the bytes reach the disk at the commit, and fail
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.finalName);
        platform::InputFile input;
        if (refusal.input != nullptr) {
            ASSERT_TRUE(platform::openInput(input, "", refusal.input));
        }
        platform::OutputFile output;
        // Set up before writeNew creates the file, so the limit already holds for its bytes. With
        // a limit of 3 the five bytes of NEW_CONTENT cannot all be written.
        const FailingWrites failing(output, refusal.failFrom);
        writeNew(output, refusal.finalName);
        EXPECT_FALSE(platform::commitOutput(output, input.identity));
        // The failed flag speaks of writes only. A commit refused because of a directory or the
        // input's identity returns false but leaves the flag clear.
        EXPECT_EQ(output.failed, refusal.failFrom != UINT64_MAX);
        platform::closeInput(input);
        EXPECT_EQ(listFolder("."), before);
    }
    EXPECT_TRUE(fs::is_directory("DIR.XI"));
    for (const char* name : {"SELF.XI", "IN.WAV", "FAIL.XI"}) EXPECT_EQ(readFile(name), OLD_CONTENT) << name;
}

// A write fails where the bytes reach the disk: here the second piece of the
// write-behind buffer.
TEST_F(OutputTest, FailedOutputTakesNoMoreWrites) {
    constexpr std::size_t PIECE = platform::files::WRITE_BEHIND_BYTES;
    platform::OutputFile output;
    const FailingWrites failing(output, PIECE + 4);
    ASSERT_TRUE(platform::createOutput(output, "PIANO.XI"));
    const Bytes bytes(PIECE, 7);
    platform::writeOutput(output, bytes.data(), PIECE);
    EXPECT_FALSE(output.failed);
    platform::writeOutput(output, bytes.data(), PIECE - 1);
    EXPECT_FALSE(output.failed) << "still in the buffer";
    platform::writeOutput(output, bytes.data(), 2);
    EXPECT_TRUE(output.failed);
    EXPECT_EQ(output.written, 2 * PIECE);
    platform::writeOutput(output, bytes.data(), PIECE);
    EXPECT_EQ(output.written, 2 * PIECE) << "nothing taken after the failure";
    const std::span<std::uint8_t> room = platform::outputRoom(output);
    ASSERT_EQ(room.size(), PIECE) << "the whole buffer, whose bytes are dropped";
    std::fill(room.begin(), room.end(), std::uint8_t{7});
    platform::outputFilled(output, room.size());
    EXPECT_EQ(output.written, 2 * PIECE) << "nothing made in place taken after the failure";
    EXPECT_FALSE(platform::commitOutput(output, noInput));
    EXPECT_TRUE(listFolder(".").empty());
}

// Bytes made in the write-behind buffer's room join those written around
// them, and a room filled to its end goes to the disk as a full buffer would.
TEST_F(OutputTest, BytesMadeInPlaceJoinTheWrittenOnes) {
    constexpr std::size_t PIECE = platform::files::WRITE_BEHIND_BYTES;
    platform::OutputFile output;
    ASSERT_TRUE(platform::createOutput(output, "PIANO.XI"));
    platform::writeOutput(output, NEW_CONTENT.data(), NEW_CONTENT.size());
    Bytes expected = NEW_CONTENT;
    for (const std::size_t made : {std::size_t{10}, PIECE - NEW_CONTENT.size() - 10, std::size_t{1}}) {
        const std::span<std::uint8_t> room = platform::outputRoom(output);
        ASSERT_EQ(room.size(), PIECE - expected.size() % PIECE);
        for (std::size_t i = 0; i < made; ++i) room[i] = static_cast<std::uint8_t>(expected.size() + i);
        expected.insert(expected.end(), room.begin(), room.begin() + static_cast<std::ptrdiff_t>(made));
        platform::outputFilled(output, made);
    }
    platform::writeOutput(output, NEW_CONTENT.data(), NEW_CONTENT.size());
    expected.insert(expected.end(), NEW_CONTENT.begin(), NEW_CONTENT.end());
    EXPECT_EQ(output.written, expected.size());
    EXPECT_TRUE(platform::commitOutput(output, noInput));
    EXPECT_EQ(readFile("PIANO.XI"), expected);
}

TEST_F(OutputTest, DiscardRemovesTheTemporaryFile) {
    writeFile("PIANO.XI", OLD_CONTENT);
    platform::OutputFile output;
    writeNew(output);
#ifndef _WIN32
    const int descriptor = static_cast<int>(output.handle);
#endif
    platform::discardOutput(output);
    EXPECT_EQ(listFolder("."), std::vector<std::string>{"PIANO.XI"});
    EXPECT_EQ(readFile("PIANO.XI"), OLD_CONTENT);
#ifndef _WIN32
    EXPECT_EQ(fcntl(descriptor, F_GETFD), -1) << "the descriptor is closed, not left open";
#endif
    EXPECT_FALSE(platform::commitOutput(output, noInput)) << "a discarded output is not put in place";
}

// An output created again after one that failed is a new one, which takes
// its writes and is put in place.
TEST_F(OutputTest, OutputCreatedAgainAfterAFailureStartsAfresh) {
    platform::OutputFile output;
    FailingWrites failing(output, 3);
    writeNew(output);
    EXPECT_FALSE(platform::commitOutput(output, noInput));
    failing.failFrom = UINT64_MAX;
    writeNew(output);
    EXPECT_TRUE(platform::commitOutput(output, noInput));
    EXPECT_EQ(readFile("PIANO.XI"), NEW_CONTENT);
}

TEST_F(OutputTest, UnusableNamesAreNotCreated) {
    const std::string tooLong(300, 'A');
    // In turn: an empty name, one with a directory part, one with a NUL inside, and one longer
    // than the 255 bytes that common file systems allow.
    for (std::string_view name : {std::string_view(""), std::string_view("sub/PIANO.XI"),
                                  std::string_view("A\0B", 3), std::string_view(tooLong)}) {
        platform::OutputFile output;
        EXPECT_FALSE(platform::createOutput(output, name));
        EXPECT_FALSE(output.open);
    }
    EXPECT_TRUE(listFolder(".").empty());
}

#ifndef _WIN32
TEST_F(OutputTest, ReadOnlyFolderRefusesTheOutput) {
    fs::permissions(".", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // In a child, as an unprivileged user when run as root, which ignores permissions.
    const int status = runInChild([] {
        // The group has to change first, since the process may no longer change it once it has
        // given up root. A result of 2 marks a failed change of user, as distinct from 1 for an
        // output that was created after all.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 2;
        platform::OutputFile output;
        return platform::createOutput(output, "PIANO.XI") || output.open ? 1 : 0;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(listFolder(".").empty());
}
#endif

#ifndef _WIN32
TEST_F(OutputTest, RemoveStaleOutputSparesInputAndDirectories) {
    writeFile("STALE.XI", OLD_CONTENT);
    writeFile("TARGET", OLD_CONTENT);
    fs::create_symlink("TARGET", "LINK.XI");
    fs::create_directory("DIR.XI");
    writeFile("SELF.XI", OLD_CONTENT);
    platform::InputFile input;
    ASSERT_TRUE(platform::openInput(input, "", "SELF.XI"));
    platform::OutputFile output;
    // Only STALE.XI and the link LINK.XI itself may go. DIR.XI is a directory, SELF.XI is the open
    // input, MISSING.XI does not exist, and the last name has a directory part, so TARGET in the
    // current folder must stay.
    for (const char* name : {"STALE.XI", "LINK.XI", "DIR.XI", "SELF.XI", "MISSING.XI", "sub/TARGET"}) {
        platform::removeStaleOutput(output, name, input.identity);
    }
    platform::closeInput(input);
    EXPECT_EQ(listFolder("."), (std::vector<std::string>{"DIR.XI", "SELF.XI", "TARGET"}));
    EXPECT_EQ(readFile("TARGET"), OLD_CONTENT);
    EXPECT_EQ(readFile("SELF.XI"), OLD_CONTENT);
}
#endif

TEST_F(OutputTest, MemorySinkNeverTouchesTheDisk) {
    // The old bytes let the test see that creating the output empties the sink. The same
    // OutputFile is then reused for a commit, a discard and a failed commit.
    Bytes sink = OLD_CONTENT;
    platform::OutputFile output = memoryOutput(sink);
    writeNew(output);
    EXPECT_TRUE(sink.empty()) << "create empties the sink";
    EXPECT_TRUE(platform::commitOutput(output, noInput));
    EXPECT_EQ(sink, NEW_CONTENT);

    writeNew(output);
    platform::discardOutput(output);
    EXPECT_TRUE(sink.empty());

    // The limit of 4 is one byte short of NEW_CONTENT, and it stays in force until the test ends.
    const FailingWrites failing(output, 4);
    writeNew(output);
    EXPECT_FALSE(platform::commitOutput(output, noInput));
    EXPECT_TRUE(output.failed);
    EXPECT_TRUE(sink.empty());

    // Refilled because the failed commit left the sink empty, and the removal would otherwise have
    // nothing to show.
    sink = OLD_CONTENT;
    platform::removeStaleOutput(output, "PIANO.XI", noInput);
    EXPECT_TRUE(sink.empty());
    EXPECT_TRUE(listFolder(".").empty());
}

// An interrupted run removes its temporary file and ends as the signal says;
// an earlier file of the output's name stays as it was.
#ifndef _WIN32
TEST_F(OutputTest, InterruptRemovesTheTemporaryFile) {
    writeFile("PIANO.XI", OLD_CONTENT);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const int status = runInChild([signal] {
            // Installed inside the child, so the test process keeps its own signal handling.
            platform::installInterruptCleanup();
            platform::OutputFile output;
            if (!platform::createOutput(output, "PIANO.XI")) return 1;
            platform::writeOutput(output, NEW_CONTENT.data(), NEW_CONTENT.size());
            // Control comes back from here only if the signal did not end the child. The child
            // then exits with 2, and the WIFSIGNALED check fails.
            std::raise(signal);
            return 2;
        });
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(listFolder("."), std::vector<std::string>{"PIANO.XI"});
        EXPECT_EQ(readFile("PIANO.XI"), OLD_CONTENT);
    }
}
#endif

}  // namespace
