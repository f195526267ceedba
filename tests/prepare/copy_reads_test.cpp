// The converter reads its copy at any offset and length: the trim takes
// blocks backwards, the loop check single frames, and a read may start or
// end within a sample. Every such read must give the bytes of one
// sequential read, also where the copy's decoding crosses the border of its
// raw buffer (files larger than one fill of it, frames that straddle it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "prepare_fixture.h"
#include "support/failing_files.h"

namespace {

using prepare::Prepared;

struct ReadCase {
    std::string name;
    Bytes file;
};

Bytes wavOf(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits, Bytes data) {
    return buildWav(formatLayout(tag, channels, bits, std::move(data)));
}

Bytes keptAiff16(std::size_t frames) { return buildAiff(aiffLayout("", 1, 16, noiseBytes(2 * frames, 51))); }

Bytes keptWav8(std::size_t frames) {
    WavLayout layout = formatLayout(1, 1, 8, noiseBytes(frames, 52));
    layout.riffSizeField = 0;  // a wrong length: the copy keeps the bytes
    return buildWav(layout);
}

std::vector<ReadCase> smallCases() {
    return {
        {"stereo 16-bit", wavOf(1, 2, 16, noiseBytes(2 * 2 * 101, 53))},
        {"3 channels 24-bit", wavOf(1, 3, 24, noiseBytes(3 * 3 * 101, 54))},
        {"5 channels float 64-bit", wavOf(3, 5, 64, floatBytes(5 * 40, 8, false, 55))},
        {"A-law", wavOf(6, 1, 8, noiseBytes(99, 56))},
        {"kept 8-bit, odd", keptWav8(99)},
        {"kept AIFF 16-bit", keptAiff16(100)},
    };
}

// Larger than one fill of the raw buffer (512 KiB less 8 bytes): frames of
// 9 and 14 bytes straddle its end, and frames of 65535 channels fill it with
// two (24-bit) or exactly one (64-bit float).
std::vector<ReadCase> largeCases() {
    return {
        {"3 channels 24-bit, 1 MiB", wavOf(1, 3, 24, noiseBytes(9 * 120001, 57))},
        {"7 channels 16-bit, 700 KB", wavOf(1, 7, 16, noiseBytes(14 * 50001, 58))},
        {"kept AIFF 16-bit, 1 MiB", keptAiff16(500001)},
        {"65535 channels 24-bit", wavOf(1, 65535, 24, noiseBytes(3 * 65535 * 5, 59))},
        {"65535 channels float 64-bit", wavOf(3, 65535, 64, floatBytes(65535 * 3, 8, false, 60))},
    };
}

// The bytes of [offset, offset + count) within whole, as far as it goes.
Bytes slice(const Bytes& whole, std::uint64_t offset, std::size_t count) {
    if (offset >= whole.size()) return {};
    const auto begin = whole.begin() + static_cast<std::ptrdiff_t>(offset);
    return Bytes(begin, begin + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(count, whole.size() - offset)));
}

// A read straight from the copy's source, past every buffer of the platform;
// it must leave the buffer alone behind what it delivers.
Bytes readSource(const platform::InputFile& copy, std::uint64_t offset, std::size_t count) {
    constexpr std::uint8_t UNTOUCHED = 0xA7;
    Bytes bytes(count + 1, UNTOUCHED);
    const std::size_t delivered = copy.source->readAt(copy, bytes.data(), count, offset);
    EXPECT_EQ(std::count(bytes.begin() + static_cast<std::ptrdiff_t>(delivered), bytes.end(), UNTOUCHED),
              static_cast<std::ptrdiff_t>(bytes.size() - delivered))
        << "written beyond the " << delivered << " bytes delivered at " << offset;
    bytes.resize(delivered);
    return bytes;
}

struct Random {
    std::uint64_t state;
    std::uint64_t below(std::uint64_t bound) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return (state >> 33) % bound;
    }
};

// Prepares each case and hands its copy to readAll with the bytes of one
// sequential read of it; none of the reads may fail.
template <typename ReadAll>
void readEachCopy(const std::vector<ReadCase>& cases, ReadAll readAll) {
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        PreparedBytes prepared(c.file);
        ASSERT_EQ(prepared.outcome, Prepared::Changed);
        const Bytes whole = readWhole(prepared.copy);
        ASSERT_EQ(whole.size(), platform::inputLength(prepared.copy));
        readAll(prepared.copy, whole);
        EXPECT_FALSE(prepared.copy.readFailed);
    }
}

TEST(CopyReads, EveryOffsetAndLengthOfSmallCopies) {
    readEachCopy(smallCases(), [](platform::InputFile& copy, const Bytes& whole) {
        for (std::uint64_t offset = 0; offset <= whole.size() + 2; ++offset) {
            for (const std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                                            std::size_t{44}, std::size_t{45}, whole.size()}) {
                ASSERT_EQ(readSource(copy, offset, count), slice(whole, offset, count))
                    << "at " << offset << ", " << count << " bytes";
            }
        }
    });
}

// The converter's own ways through its input: blocks taken backwards from
// the end (the trim), single frames at the start and near the end (the
// loop check), then blocks forwards from an odd offset (the writer behind a
// cut), and reads of any offset and length.
void readAsTheConverterDoes(platform::InputFile& copy, const Bytes& whole, Random& random) {
    const std::size_t block = 40000;
    for (std::uint64_t end = whole.size(); end > 44;) {
        const std::uint64_t start = end > 44 + block ? end - block : 44;
        ASSERT_EQ(readInputAt(copy, start, static_cast<std::size_t>(end - start)),
                  slice(whole, start, static_cast<std::size_t>(end - start)))
            << "backwards block at " << start;
        end = start;
    }
    for (const std::uint64_t frame : {std::uint64_t{44}, std::uint64_t{46}, whole.size() - 4, whole.size() - 3}) {
        ASSERT_EQ(readInputAt(copy, frame, 2), slice(whole, frame, 2)) << "frame at " << frame;
    }
    for (std::uint64_t at = 44 + 2 * random.below(1000) + 1; at < whole.size(); at += block) {
        ASSERT_EQ(readInputAt(copy, at, block), slice(whole, at, block)) << "forward block at " << at;
    }
    for (int read = 0; read < 200; ++read) {
        const std::uint64_t offset = random.below(whole.size() + 10);
        const auto count = static_cast<std::size_t>(read % 4 == 0 ? random.below(600000) : random.below(300));
        ASSERT_EQ(readInputAt(copy, offset, count), slice(whole, offset, count)) << "at " << offset << ", " << count;
        ASSERT_EQ(readSource(copy, offset, count), slice(whole, offset, count)) << "at " << offset << ", " << count;
    }
}

TEST(CopyReads, ReadsOfAnyShapeGiveTheSequentialBytes) {
    for (const std::vector<ReadCase>& cases : {smallCases(), largeCases()}) {
        readEachCopy(cases, [](platform::InputFile& copy, const Bytes& whole) {
            Random random{whole.size()};
            readAsTheConverterDoes(copy, whole, random);
        });
    }
}

// A read of the file that fails ends the copy's bytes at the last frame
// read whole: what is delivered is right, and the copy tells of the failure.
TEST(CopyReads, AFailedReadOfTheFileEndsTheCopyWhereItFails) {
    const Bytes file = wavOf(1, 3, 24, noiseBytes(9 * 1001, 62));
    PreparedBytes intact(file);
    const Bytes whole = readWhole(intact.copy);
    for (std::uint64_t failFrom = 44; failFrom < file.size(); failFrom += 997) {
        SCOPED_TRACE(failFrom);
        PreparedBytes prepared(file);
        const FailingReads failing(prepared.file, failFrom);
        const Bytes delivered = readWhole(prepared.copy);
        EXPECT_TRUE(prepared.copy.readFailed);
        EXPECT_EQ(delivered.size(), 44 + (failFrom - 44) / 9 * 2);
        EXPECT_EQ(delivered, slice(whole, 0, delivered.size()));
    }
}

// The 24-bit mean of a frame as libsndfile's reading gives it, for files of
// more channels than libsndfile opens.
std::vector<int> means24(const Bytes& data, std::size_t channels) {
    std::vector<int> means;
    for (std::size_t frame = 0; (frame + 1) * 3 * channels <= data.size(); ++frame) {
        double sum = 0;
        for (std::size_t channel = 0; channel < channels; ++channel) {
            const std::uint8_t* sample = &data[3 * (frame * channels + channel)];
            const auto word = static_cast<std::uint32_t>(sample[0] << 8 | sample[1] << 16 | sample[2] << 24);
            sum += static_cast<std::int32_t>(word) / 2147483648.0;
        }
        means.push_back(static_cast<int>(std::clamp(std::rint(sum / static_cast<double>(channels) * 32768), -32768.0, 32767.0)));
    }
    return means;
}

TEST(CopyReads, FramesOfTheWidestKindAreDecodedWhole) {
    const Bytes data = noiseBytes(3 * 65535 * 5, 61);
    PreparedBytes prepared(wavOf(1, 65535, 24, data));
    ASSERT_EQ(prepared.outcome, Prepared::Changed);
    EXPECT_EQ(prepared.preparation.change.view(), "65535 channels, 24-bit: mixed to mono 16-bit");
    EXPECT_EQ(copySamples(readWhole(prepared.copy)), means24(data, 65535));
}

#ifndef _WIN32
TEST(CopyReads, LargeCopiesHoldWhatLibsndfileReads) {
    for (const ReadCase& c : largeCases()) {
        const SoundReading expected = readWithLibsndfile(c.file);
        if (!expected.opened) continue;  // more channels than libsndfile opens
        SCOPED_TRACE(c.name);
        PreparedBytes prepared(c.file);
        ASSERT_EQ(prepared.outcome, Prepared::Changed);
        EXPECT_EQ(copySamples(readWhole(prepared.copy)), expected.samples);
    }
}
#endif

}  // namespace
