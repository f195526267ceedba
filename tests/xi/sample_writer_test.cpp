#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "xi/xi_fixture.h"

namespace {

Bytes samplesOf(int bitsPerSample, const std::vector<int>& values) {
    return bitsPerSample == 16 ? samples16(values) : samples8(values);
}

struct CodingCase {
    const char* name;
    XiSource source;
    Bytes expected;
};

TEST(WriteSampleData, CodesDifferencesAndSilencesTheFirstSampleAtACrossing) {
    const Bytes bytes8 = samples8({0x85, 0x90, 0x70, 0x80});
    const Bytes bytes16 = samples16({100, 300, -200, -1});
    const Bytes coded8 = {0x05, 0x0B, 0xE0, 0x10};
    const Bytes coded16 = {0x9B, 0xFF, 0x38, 0xFF, 0xF4, 0x01, 0x39, 0xFF};
    Bytes cutAhead8 = samples8({0x01, 0xFF});
    cutAhead8.insert(cutAhead8.end(), bytes8.begin(), bytes8.end());
    const CodingCase cases[] = {
        {"8-bit at a crossing", {.bitsPerSample = 8, .data = bytes8, .crossingFound = true}, {0x00, 0x10, 0xE0, 0x10}},
        {"8-bit without crossing", {.bitsPerSample = 8, .data = bytes8}, coded8},
        {"16-bit at a crossing",
         {.bitsPerSample = 16, .data = bytes16, .crossingFound = true},
         {0x00, 0x00, 0xD3, 0xFE, 0xF4, 0x01, 0x39, 0xFF}},
        {"16-bit without crossing", {.bitsPerSample = 16, .data = bytes16}, coded16},
        {"8-bit idiot mode", {.bitsPerSample = 8, .data = bytes8, .crossingFound = true, .idiotMode = true}, coded8},
        {"8-bit loop", {.bitsPerSample = 8, .data = bytes8, .crossingFound = true, .loopDetected = true}, coded8},
        {"16-bit idiot mode",
         {.bitsPerSample = 16, .data = bytes16, .crossingFound = true, .idiotMode = true},
         coded16},
        {"16-bit loop", {.bitsPerSample = 16, .data = bytes16, .crossingFound = true, .loopDetected = true}, coded16},
        {"8-bit, two bytes cut", {.bitsPerSample = 8, .data = cutAhead8, .cutBytes = 2}, coded8},
        {"16-bit, odd last byte goes out as read",
         {.bitsPerSample = 16, .data = samples16({100, 300, -200, -1, 0x1234}), .dataSize = 9},
         {0x9B, 0xFF, 0x38, 0xFF, 0xF4, 0x01, 0x39, 0xFF, 0x34}},
        {"16-bit, a lone odd byte is not silenced",
         {.bitsPerSample = 16, .data = {0x42}, .crossingFound = true},
         {0x42}},
        {"nothing to write", {.bitsPerSample = 8, .data = bytes8, .crossingFound = true, .dataSize = 0}, {}},
        // The first sample of a stored loop is part of it; one ahead of the
        // loop is silenced as at any crossing.
        {"8-bit, the cut stopped at a stored loop",
         {.bitsPerSample = 8, .data = bytes8, .crossingFound = true, .storedLoop = {LoopKind::Forward, 0, 4}},
         coded8},
        {"8-bit, the cut ahead of a stored loop",
         {.bitsPerSample = 8, .data = bytes8, .crossingFound = true, .storedLoop = {LoopKind::PingPong, 1, 4}},
         {0x00, 0x10, 0xE0, 0x10}},
        {"16-bit, two samples cut, up to a stored loop",
         {.bitsPerSample = 16, .data = samples16({7, 9, 100, 300, -200, -1}), .cutBytes = 4, .crossingFound = true,
          .storedLoop = {LoopKind::Forward, 2, 6}},
         coded16},
    };
    for (const CodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(writtenData(c.source), c.expected);
    }
}

// The coding of the whole data in one go, as a reader of the XI file
// undoes it: differences of 8-bit bytes, negated differences of 16-bit words.
Bytes codedInOnePass(int bitsPerSample, const std::vector<int>& values, bool silenceFirst) {
    std::vector<int> coded;
    int previous = bitsPerSample == 16 ? -1 : 128;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int current = (i == 0 && silenceFirst) ? previous : values[i];
        coded.push_back(bitsPerSample == 16 ? previous - current : current - previous);
        previous = current;
    }
    return bitsPerSample == 16 ? samples16(coded) : samples8(coded);
}

// Data of several blocks, the first one silenced: block 2 onward must code
// on from the last sample of the block before, and keep its first sample.
TEST(WriteSampleData, SeveralBlocksCodeAsOnePass) {
    for (const int bits : {8, 16}) {
        for (const std::size_t count : {std::size_t{20000}, std::size_t{20001}, std::size_t{65432}}) {
            SCOPED_TRACE(testing::Message() << bits << "-bit, " << count << " samples");
            const std::vector<int> values = noise(bits, count);
            const XiSource source{.bitsPerSample = bits, .data = samplesOf(bits, values), .crossingFound = true};
            EXPECT_EQ(writtenData(source), codedInOnePass(bits, values, true));
        }
    }
}

struct SplitCase {
    int bitsPerSample;
    std::int64_t dataSize;
    std::uint64_t blocks;  // including the final one, which may be empty
};

TEST(WriteSampleData, EndsWithOneBlockOfTheRemainder) {
    const SplitCase cases[] = {
        {8, 40000, 3}, {8, 40001, 3}, {16, 40000, 2}, {16, 40001, 2}, {8, 0, 1}, {16, 1, 1},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitsPerSample << "-bit, " << c.dataSize << " bytes");
        const std::vector<int> values = noise(c.bitsPerSample, static_cast<std::size_t>(c.dataSize) + 1);
        Bytes data = samplesOf(c.bitsPerSample, values);
        const XiSource source{.bitsPerSample = c.bitsPerSample, .data = data, .dataSize = c.dataSize};
        ConversionJob job = jobFor(source);
        const Bytes written = writtenData(source, job);
        EXPECT_EQ(job.delta.blockCounter, c.blocks);
        ASSERT_EQ(written.size(), static_cast<std::size_t>(c.dataSize));
        // A trailing odd byte of 16-bit data is copied as it stands.
        if (c.bitsPerSample == 16 && c.dataSize % 2 == 1) {
            EXPECT_EQ(written.back(), data[static_cast<std::size_t>(c.dataSize) - 1]);
        }
    }
}

// Data that end early write what they hold; bytes behind the announced
// size (a further chunk) are never copied.
TEST(WriteSampleData, WritesNoMoreThanTheDataHold) {
    const std::vector<int> values = noise(8, 30000);
    const Bytes data = samplesOf(8, values);
    const XiSource shortFile{.bitsPerSample = 8, .data = data, .dataSize = 50000};
    EXPECT_EQ(writtenData(shortFile), codedInOnePass(8, values, false));

    const std::vector<int> words = noise(16, 25000);
    Bytes chunkBehind = samples16(words);
    const std::size_t dataSize = chunkBehind.size();
    appendText(chunkBehind, "LIST");
    appendU32(chunkBehind, 8);
    appendText(chunkBehind, "INFOISFT");
    const Bytes file = xiFile({.bitsPerSample = 16, .data = chunkBehind, .dataSize = static_cast<std::int64_t>(dataSize)});
    ASSERT_EQ(file.size(), XI_HEADER_SIZE + dataSize);
    EXPECT_EQ(Bytes(file.begin() + XI_HEADER_SIZE, file.end()), codedInOnePass(16, words, false));
}

}  // namespace
