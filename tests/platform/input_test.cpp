#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <span>
#include <vector>

#include "platform/platform.h"
#include "platform/system_files.h"
#include "platform_fixtures.h"
#include "support/failing_files.h"
#include "support/memory_files.h"

namespace {

namespace fs = std::filesystem;

// Gives 1, 8, 15 and so on, modulo 256. As 7 is odd, values repeat only after 256 bytes, so in the
// 100-byte inputs no two bytes are equal and data from a wrong offset shows.
Bytes counting(std::size_t count) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return bytes;
}

// One seek followed by one read, with the results expected from them. Steps of a script share one
// input, so a failure in one step is still seen by the next.
struct ReadStep {
    std::uint64_t seekTo;
    std::size_t count;
    std::size_t delivered;
    bool readFailed;  // after this step
};

struct ReadScript {
    const char* what;
    // Offset from which reads fail; UINT64_MAX puts it out of reach, so no read fails. With 60, a
    // read of 20 bytes at 50 delivers 10 and sets readFailed, and a later read at 70 delivers
    // nothing. With 100, the end of the input comes first and is no failure.
    std::uint64_t failFrom;
    std::vector<ReadStep> steps;
};

// Over a 100-byte input.
const ReadScript READ_SCRIPTS[] = {
    {"whole file", UINT64_MAX, {{0, 100, 100, false}}},
    {"short at the end", UINT64_MAX, {{90, 40, 10, false}, {100, 1, 0, false}, {1000, 5, 0, false}}},
    {"zero bytes", UINT64_MAX, {{50, 0, 0, false}}},
    {"fault midway", 60, {{0, 50, 50, false}, {50, 20, 10, true}, {70, 5, 0, true}}},
    {"fault behind the end", 100, {{0, 200, 100, false}}},
    {"fault at the start", 0, {{0, 1, 0, true}}},
};

class InputTest : public InScratchFolder {
protected:
    // In place, the bytes are copied from where the read leaves them.
    void runScripts(const char* source, const auto& openIt, bool inPlace = false) {
        const Bytes content = counting(100);
        for (const ReadScript& script : READ_SCRIPTS) {
            SCOPED_TRACE(std::string(source) + ": " + script.what);
            platform::InputFile input;
            openIt(input);
            ASSERT_EQ(platform::inputLength(input), 100u);
            const FailingReads failing(input, script.failFrom);
            for (const ReadStep& step : script.steps) {
                std::vector<std::uint8_t> buffer(step.count + 1, 0xEE);
                platform::seekInput(input, step.seekTo);
                std::size_t delivered = 0;
                if (inPlace) {
                    const std::span<const std::uint8_t> bytes = platform::readInputInPlace(input, step.count);
                    std::copy(bytes.begin(), bytes.end(), buffer.begin());
                    delivered = bytes.size();
                } else {
                    delivered = platform::readInput(input, buffer.data(), step.count);
                }
                EXPECT_EQ(delivered, step.delivered);
                EXPECT_EQ(input.position, step.seekTo + step.delivered);
                EXPECT_EQ(input.readFailed, step.readFailed);
                for (std::size_t i = 0; i < step.delivered; ++i) ASSERT_EQ(buffer[i], content[step.seekTo + i]);
                EXPECT_EQ(buffer[step.delivered], 0xEE) << "nothing written past what was delivered";
            }
            platform::closeInput(input);
        }
    }
};

TEST_F(InputTest, MemoryAndDiskReadAlike) {
    const Bytes content = counting(100);
    writeFile("DATA.WAV", content);
    runScripts("memory", [&](platform::InputFile& input) { openMemoryInput(input, content); });
    runScripts("disk", [](platform::InputFile& input) { EXPECT_TRUE(platform::openInput(input, "", "DATA.WAV")); });
    runScripts("memory, in place", [&](platform::InputFile& input) { openMemoryInput(input, content); }, true);
}

// An input opened where another one was, without closing that one, reads its
// own bytes and nothing that the other left in the read-ahead buffer.
TEST_F(InputTest, AnInputOpenedInPlaceOfAnotherReadsItsOwnBytes) {
    const Bytes first = counting(100);
    const Bytes second(100, 0x5A);
    const Bytes third(100, 0xA5);
    writeFile("THIRD.WAV", third);
    platform::InputFile input;
    const auto expectRead = [&](const Bytes& content) {
        // Only half of the 100 bytes are read, so unread bytes of this input may still be buffered
        // when the next one is opened. The three contents differ from their first byte on.
        Bytes buffer(50);
        ASSERT_EQ(platform::readInput(input, buffer.data(), buffer.size()), buffer.size());
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), content.begin()));
    };
    openMemoryInput(input, first);
    expectRead(first);
    openMemoryInput(input, second);
    expectRead(second);
    ASSERT_TRUE(platform::openInput(input, "", "THIRD.WAV"));
    expectRead(third);
    platform::closeInput(input);
}

TEST_F(InputTest, LargeReadsArriveWhole) {
    const Bytes content = counting(3'000'000);
    writeFile("BIG.WAV", content);
    platform::InputFile input;
    ASSERT_TRUE(platform::openInput(input, "", "BIG.WAV"));
    // The buffer is a million bytes larger than the file, so one call has to deliver everything
    // and then stop at the end without reporting a failure.
    std::vector<std::uint8_t> buffer(4'000'000);
    EXPECT_EQ(platform::readInput(input, buffer.data(), buffer.size()), content.size());
    EXPECT_FALSE(input.readFailed);
    EXPECT_TRUE(std::equal(content.begin(), content.end(), buffer.begin()));
    platform::closeInput(input);
}

// A conversion's reads: the headers, the chunk walk's window and two loop
// frames, then blocks forward, one block again after a seek back, on to the
// end, blocks backwards from the end (the zero-crossing search), and the
// writer's blocks from the cut. Every byte is checked against
// the file, whose content repeats nowhere, so a read served from the wrong
// part of the read-ahead buffer shows.
TEST_F(InputTest, AConversionsReadsDeliverTheFilesBytes) {
    constexpr std::uint64_t DATA_START = 44;
    constexpr std::size_t BLOCK = 40000;
    // That makes 44 + 360000 + 123 = 360167 bytes. The block with index 9 starts at 360044 and
    // holds only the last 123.
    Bytes content(DATA_START + 9 * BLOCK + 123);
    std::uint32_t state = 1;
    for (std::uint8_t& byte : content) {
        state = state * 1103515245u + 12345u;
        // The top byte of the generator's state is taken because the low bits of such a generator
        // repeat after short periods.
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    writeFile("DATA.WAV", content);
    struct Read {
        std::uint64_t offset;
        std::size_t count;
    };
    std::vector<Read> reads = {{0, 20}, {20, 16}, {36, BLOCK}, {DATA_START, 2}, {content.size() - 4, 2}};
    for (unsigned block : {0u, 1u, 2u, 3u, 4u, 3u, 4u, 5u, 6u, 7u, 8u, 9u}) reads.push_back({DATA_START + block * BLOCK, BLOCK});
    // The test comes before the decrement, so the body sees 8 down to 0 and the unsigned counter
    // does not wrap inside the loop.
    for (unsigned block = 9; block-- > 0;) reads.push_back({DATA_START + block * BLOCK, BLOCK});
    // Shifted by 6, these reads straddle the blocks read before. The last one starts at 360050 and
    // delivers 117 bytes.
    for (std::uint64_t block = 0; block < 10; ++block) reads.push_back({DATA_START + 6 + block * BLOCK, BLOCK});

    platform::InputFile input;
    ASSERT_TRUE(platform::openInput(input, "", "DATA.WAV"));
    std::vector<std::uint8_t> buffer(BLOCK);
    for (const Read& read : reads) {
        SCOPED_TRACE(testing::Message() << read.count << " bytes at " << read.offset);
        const std::size_t expected = std::min(read.count, static_cast<std::size_t>(content.size() - read.offset));
        platform::seekInput(input, read.offset);
        ASSERT_EQ(platform::readInput(input, buffer.data(), read.count), expected);
        ASSERT_TRUE(std::equal(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(expected),
                               content.begin() + static_cast<std::ptrdiff_t>(read.offset)));
    }
    EXPECT_FALSE(input.readFailed);
    platform::closeInput(input);
}

// The reads that reach an input's source, over bytes in memory: each one's
// offset and length.
struct SourceRead {
    std::uint64_t offset;
    std::size_t count;
    bool operator==(const SourceRead&) const = default;
};

struct RecordedSource {
    const Bytes& bytes;
    std::vector<SourceRead> reads;
};

std::size_t readRecorded(const platform::InputFile& file, std::uint8_t* buffer, std::size_t count,
                         std::uint64_t offset) {
    auto& source = *reinterpret_cast<RecordedSource*>(file.handle);
    source.reads.push_back({offset, count});
    if (offset >= source.bytes.size()) return 0;
    const auto done = static_cast<std::size_t>(std::min<std::uint64_t>(count, source.bytes.size() - offset));
    std::copy_n(source.bytes.begin() + static_cast<std::ptrdiff_t>(offset), done, buffer);
    return done;
}

void closeRecorded(const platform::InputFile&) {}

const platform::InputSource RECORDED_SOURCE = {readRecorded, closeRecorded};

std::ostream& operator<<(std::ostream& out, const SourceRead& read) {
    return out << read.count << " at " << read.offset;
}

// Reads script from a fresh input over content; every read must deliver the
// content's bytes. Returns the reads its source got.
std::vector<SourceRead> sourceReadsFor(const Bytes& content, const std::vector<SourceRead>& script) {
    RecordedSource source{content, {}};
    platform::InputFile input;
    platform::openInputFrom(input, RECORDED_SOURCE, reinterpret_cast<std::intptr_t>(&source), content.size());
    for (const SourceRead& read : script) {
        SCOPED_TRACE(testing::Message() << "reading " << read);
        Bytes buffer(read.count);
        const std::uint64_t from = std::min<std::uint64_t>(read.offset, content.size());
        const auto expected = static_cast<std::size_t>(std::min<std::uint64_t>(read.count, content.size() - from));
        platform::seekInput(input, read.offset);
        EXPECT_EQ(platform::readInput(input, buffer.data(), read.count), expected);
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(expected),
                               content.begin() + static_cast<std::ptrdiff_t>(from)));
    }
    platform::closeInput(input);
    return source.reads;
}

// Reads that go on where the last one ended reach the source as pieces of the
// read-ahead buffer's size; blocks taken backwards as pieces that end where
// the block taken before began (the first of them, which follows nothing,
// alone); single frames elsewhere, and reads larger than the buffer, as they
// are. Each script starts on a fresh input, which owes nothing to the last.
TEST_F(InputTest, ReadsReachTheSourceInPiecesOfTheReadAheadBuffer) {
    constexpr std::size_t R = platform::files::READ_AHEAD_BYTES;
    constexpr std::size_t B = R / 4;
    const Bytes content = counting(4 * R);
    std::vector<SourceRead> forward;
    std::vector<SourceRead> backward;
    for (std::size_t k = 0; k < 16; ++k) forward.push_back({k * B, B});
    for (std::size_t k = 16; k-- > 0;) backward.push_back({k * B, B});
    const struct {
        const char* what;
        std::vector<SourceRead> script;
        std::vector<SourceRead> expected;
    } cases[] = {
        {"blocks forward", forward, {{0, R}, {R, R}, {2 * R, R}, {3 * R, R}}},
        {"blocks backward from the end", backward, {{15 * B, B}, {11 * B, R}, {7 * B, R}, {3 * B, R}, {0, 3 * B}}},
        {"blocks forward again", forward, {{0, R}, {R, R}, {2 * R, R}, {3 * R, R}}},
        {"frames here and there", {{1000, 2}, {5 * B, 2}, {1000, 2}}, {{1000, 2}, {5 * B, 2}, {1000, 2}}},
        {"a large read, then on from its end", {{0, 2 * R + 5}, {2 * R + 5, B}}, {{0, 2 * R + 5}, {2 * R + 5, R}}},
        {"a large read that begins in the buffer", {{0, 10}, {5, 2 * R}}, {{0, R}, {R, R + 5}}},
        {"a read that begins in the buffer's last byte", {{0, 10}, {R - 1, B}}, {{0, R}, {R, R}}},
        {"a read that the buffer begins", {{0, 10}, {R - 10, R - 5}}, {{0, R}, {R, R}}},
        {"a byte just ahead of the last read", {{B, B}, {B - 1, 1}}, {{B, B}, {0, B}}},
        {"nothing, where the last read began", {{B, B}, {B, 0}}, {{B, B}}},
        {"the block ahead of that read, on a fresh input", {{0, B}}, {{0, R}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sourceReadsFor(content, c.script), c.expected);
    }
}

// Reads in place refill the buffer from where they begin whenever it holds
// less than they ask for, so that each delivers all it asks for up to the
// buffer's size: pieces that begin behind what an earlier read left cost one
// call each, and what the buffer holds costs none.
TEST_F(InputTest, ReadsInPlaceRefillFromWhereTheyBegin) {
    constexpr std::size_t R = platform::files::READ_AHEAD_BYTES;
    const Bytes content = counting(3 * R);
    RecordedSource source{content, {}};
    platform::InputFile input;
    platform::openInputFrom(input, RECORDED_SOURCE, reinterpret_cast<std::intptr_t>(&source), content.size());
    Bytes header(10);
    platform::readInput(input, header.data(), header.size());
    const struct {
        std::uint64_t offset;
        std::size_t count;
        std::size_t delivered;
    } reads[] = {{5, 100, 100}, {105, R, R}, {105 + R, R + 7, R}, {105 + 2 * R, R, R - 105}, {200, 8, 8}};
    for (const auto& read : reads) {
        SCOPED_TRACE(testing::Message() << read.count << " bytes at " << read.offset);
        platform::seekInput(input, read.offset);
        const std::span<const std::uint8_t> bytes = platform::readInputInPlace(input, read.count);
        ASSERT_EQ(bytes.size(), read.delivered);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), content.begin() + static_cast<std::ptrdiff_t>(read.offset)));
        EXPECT_EQ(input.position, read.offset + read.delivered);
    }
    EXPECT_FALSE(input.readFailed);
    const std::vector<SourceRead> expected = {{0, R}, {105, R}, {105 + R, R}, {105 + 2 * R, R - 105}, {200, R}};
    EXPECT_EQ(source.reads, expected);
}

TEST_F(InputTest, OpensInTheNamedDirectory) {
    fs::create_directory("sub");
    writeFile("sub/A.WAV", counting(5));
    for (const char* directory : {"sub", "sub/", "./sub/", "sub//"}) {
        platform::InputFile input;
        EXPECT_TRUE(platform::openInput(input, directory, "A.WAV")) << directory;
        EXPECT_EQ(platform::inputLength(input), 5u);
        platform::closeInput(input);
    }
    platform::InputFile input;
    EXPECT_FALSE(platform::openInput(input, "", "A.WAV")) << "not looked for in the current directory";
}

#ifndef _WIN32
TEST_F(InputTest, OnlyRegularFilesOpen) {
    writeFile("FILE.WAV", counting(10));
    fs::create_directory("DIR.WAV");
    ASSERT_EQ(mkfifo("FIFO.WAV", 0600), 0);  // opening it for reading would block
    fs::create_symlink("missing", "DANGLING.WAV");
    fs::create_symlink("FILE.WAV", "LINK.WAV");
    fs::create_hard_link("FILE.WAV", "HARD.WAV");
    for (const char* name : {"DIR.WAV", "FIFO.WAV", "DANGLING.WAV", "MISSING.WAV", "/dev/null", ""}) {
        platform::InputFile input;
        EXPECT_FALSE(platform::openInput(input, "", name)) << name;
        // A refused open must leave the InputFile in a state where its length is 0 and reads
        // deliver nothing, so callers can still use it without a handle.
        EXPECT_EQ(input.handle, -1) << name;
        EXPECT_EQ(platform::inputLength(input), 0u) << name;
        std::uint8_t byte = 0;
        EXPECT_EQ(platform::readInput(input, &byte, 1), 0u) << name;
    }
    platform::InputFile file;
    platform::InputFile link;
    platform::InputFile hard;
    ASSERT_TRUE(platform::openInput(file, "", "FILE.WAV"));
    ASSERT_TRUE(platform::openInput(link, "", "LINK.WAV"));
    ASSERT_TRUE(platform::openInput(hard, "", "HARD.WAV"));
    EXPECT_TRUE(file.identity.known);
    // Both links lead to the same file, so the identity has to come from the opened file and not
    // from its name. The commit tests rely on this to recognise an input under another name.
    EXPECT_EQ(link.identity.index, file.identity.index);
    EXPECT_EQ(link.identity.device, file.identity.device);
    EXPECT_EQ(hard.identity.index, file.identity.index);
    for (platform::InputFile* input : {&file, &link, &hard}) platform::closeInput(*input);
}
#endif

TEST_F(InputTest, NamesHoldingNulBytesAreRefused) {
    writeFile("A", counting(3));
    platform::InputFile input;
    // Treated as a C string this name would end at the NUL and open the existing file A. The
    // explicit length of 3 carries the NUL into the call.
    EXPECT_FALSE(platform::openInput(input, "", std::string_view("A\0B", 3)));
}

}  // namespace
