#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "little_endian.h"
#include "platform/system_files.h"
#include "xi/xi_fixture.h"

namespace {

// Turns sample values into bytes of the given width; any width other than 16 is treated as 8-bit.
Bytes samplesOf(int bitsPerSample, const std::vector<int>& values) {
    return bitsPerSample == 16 ? samples16(values) : samples8(values);
}

// One input and the exact bytes the writer must produce for it; the name appears in the failure
// message.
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
    // The value of silence in each width, from which the first difference is taken.
    int previous = bitsPerSample == 16 ? -1 : 128;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // A silenced first sample also becomes the previous value for the second one; changing
        // just the first output byte or word would shift everything a reader adds up afterwards.
        const int current = (i == 0 && silenceFirst) ? previous : values[i];
        // Differences can leave the range of the width, such as 0 - 255 in 8 bits. The comparison
        // relies on the conversion to bytes keeping their low 8 or 16 bits.
        coded.push_back(bitsPerSample == 16 ? previous - current : current - previous);
        previous = current;
    }
    return bitsPerSample == 16 ? samples16(coded) : samples8(coded);
}

// Data of several blocks, the first one silenced: block 2 onward must code
// on from the last sample of the block before, and keep its first sample.
TEST(WriteSampleData, SeveralBlocksCodeAsOnePass) {
    for (const int bits : {8, 16}) {
        // The first two counts differ by one sample, to test a block edge from both sides; the
        // last one ends in a partly filled block.
        for (const std::size_t count : {std::size_t{20000}, std::size_t{20001}, std::size_t{65432}}) {
            SCOPED_TRACE(testing::Message() << bits << "-bit, " << count << " samples");
            const std::vector<int> values = noise(bits, count);
            const XiSource source{.bitsPerSample = bits, .data = samplesOf(bits, values), .crossingFound = true};
            EXPECT_EQ(writtenData(source), codedInOnePass(bits, values, true));
        }
    }
}

// The coding of data bytes as a reader undoes it: the whole samples in one
// pass, then an odd last byte of 16-bit data as it stands.
Bytes codedBytes(int bitsPerSample, const Bytes& data, bool silenceFirst) {
    const std::size_t width = bitsPerSample == 16 ? 2 : 1;
    std::vector<int> values(data.size() / width);
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = width == 2 ? static_cast<std::int16_t>(loadU16(&data[2 * i])) : data[i];
    }
    Bytes coded = codedInOnePass(bitsPerSample, values, silenceFirst);
    if (data.size() % width != 0) coded.push_back(data.back());
    return coded;
}

struct PieceCase {
    int bitsPerSample;
    std::size_t dataBytes;
    std::size_t outputAhead;
    std::uint32_t cutBytes;
};

// The data go out in pieces that end where the write-behind buffer fills,
// which output ahead of them (the header, an instrument's samples before)
// moves off their samples; the read-ahead buffer refills where a piece
// begins, behind the cut. Sizes on either side of a piece, odd ones among
// them, and output of odd length ahead, which leaves a sample straddling the
// buffer's end (the first one too, with the silence it gets): the pieces must
// join as one pass.
TEST(WriteSampleData, PiecesJoinAsOnePass) {
    constexpr std::size_t PIECE = platform::files::WRITE_BEHIND_BYTES;
    const PieceCase cases[] = {
        {8, PIECE - XI_HEADER_SIZE, XI_HEADER_SIZE, 0},
        {8, PIECE - XI_HEADER_SIZE + 1, XI_HEADER_SIZE, 0},
        {8, 3 * PIECE + 5, 1, 3},
        {16, 2 * PIECE, XI_HEADER_SIZE, 0},
        {16, 2 * PIECE + 1, XI_HEADER_SIZE, 6},
        {16, 2 * PIECE + 2, 1, 0},
        {16, 2 * PIECE + 3, 3, 2},
        {16, PIECE + 4, PIECE - 1, 0},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitsPerSample << "-bit, " << c.dataBytes << " bytes behind "
                                        << c.outputAhead << ", " << c.cutBytes << " cut");
        Bytes data = c.bitsPerSample == 16 ? samples16(noise(16, (c.dataBytes + c.cutBytes + 1) / 2))
                                           : samples8(noise(8, c.dataBytes + c.cutBytes));
        data.resize(c.dataBytes + c.cutBytes);
        const XiSource source{.bitsPerSample = c.bitsPerSample,
                              .data = data,
                              .cutBytes = c.cutBytes,
                              .crossingFound = true,
                              .outputAhead = c.outputAhead};
        const Bytes kept(data.begin() + c.cutBytes, data.end());
        EXPECT_EQ(writtenData(source), codedBytes(c.bitsPerSample, kept, true));
    }
}

// Data that end early write what they hold; bytes behind the announced
// size (a further chunk) are never copied.
TEST(WriteSampleData, WritesNoMoreThanTheDataHold) {
    const std::vector<int> values = noise(8, 30000);
    const Bytes data = samplesOf(8, values);
    // Announces 50000 bytes but holds 30000; the output must end with the 30000 coded bytes,
    // without padding.
    const XiSource shortFile{.bitsPerSample = 8, .data = data, .dataSize = 50000};
    EXPECT_EQ(writtenData(shortFile), codedInOnePass(8, values, false));

    const std::vector<int> words = noise(16, 25000);
    Bytes chunkBehind = samples16(words);
    // Taken before the LIST chunk is appended: 25000 words make 50000 bytes. Left to its default,
    // dataSize would count the chunk as sample data.
    const std::size_t dataSize = chunkBehind.size();
    appendText(chunkBehind, "LIST");
    appendU32(chunkBehind, 8);
    appendText(chunkBehind, "INFOISFT");
    const Bytes file = xiFile({.bitsPerSample = 16, .data = chunkBehind, .dataSize = static_cast<std::int64_t>(dataSize)});
    // Must hold before the next line, which steps over the header and would run past the end of a
    // shorter file.
    ASSERT_EQ(file.size(), XI_HEADER_SIZE + dataSize);
    EXPECT_EQ(Bytes(file.begin() + XI_HEADER_SIZE, file.end()), codedInOnePass(16, words, false));
}

}  // namespace
