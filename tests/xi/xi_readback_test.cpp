#ifndef _WIN32
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <vector>

#include "support/scratch_dir.h"
#include "xi/xi_fixture.h"

namespace {

struct ReadBackCase {
    const char* name;
    int bitsPerSample;
    std::size_t samples;
    bool oddByte;  // 16-bit data with a stray last byte
    bool crossingFound;
};

const ReadBackCase READ_BACK_CASES[] = {
    {"8-bit, one block, silenced", 8, 1000, false, true},
    {"8-bit, several blocks", 8, 45000, false, false},
    {"8-bit, several blocks, silenced", 8, 45000, false, true},
    {"16-bit, one block", 16, 1000, false, false},
    {"16-bit, several blocks, silenced", 16, 45000, false, true},
    {"16-bit, several blocks, odd size", 16, 45000, true, false},
    {"16-bit, one block, odd size, silenced", 16, 333, true, true},
};

struct MadeFile {
    std::vector<int> values;
    Bytes xi;
};

MadeFile makeFile(const ReadBackCase& c) {
    MadeFile made{noise(c.bitsPerSample, c.samples, 7), {}};
    Bytes data = c.bitsPerSample == 16 ? samples16(made.values) : samples8(made.values);
    if (c.oddByte) data.push_back(0x5A);
    made.xi = xiFile({.bitsPerSample = c.bitsPerSample, .data = data, .crossingFound = c.crossingFound});
    return made;
}

// What a reader rebuilds: the 8-bit byte moved to the signed range, the
// 16-bit word complemented, and 0 for a silenced first sample. libsndfile
// hands 8-bit data out scaled to 16 bits.
std::vector<short> expectedSamples(const ReadBackCase& c, const std::vector<int>& values) {
    std::vector<short> expected;
    for (const int value : values) {
        expected.push_back(static_cast<short>(c.bitsPerSample == 16 ? -1 - value : (value - 128) * 256));
    }
    if (c.crossingFound) expected[0] = 0;
    return expected;
}

TEST(XiReadBack, LibsndfileDecodesTheSamples) {
    ScratchDir scratch;
    for (const ReadBackCase& c : READ_BACK_CASES) {
        SCOPED_TRACE(c.name);
        const MadeFile made = makeFile(c);
        const auto path = scratch / "SAMPLE.XI";
        writeFile(path, made.xi);

        SF_INFO info{};
        SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(sound, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(info.format, SF_FORMAT_XI | (c.bitsPerSample == 16 ? SF_FORMAT_DPCM_16 : SF_FORMAT_DPCM_8));
        EXPECT_EQ(info.channels, 1);
        ASSERT_EQ(info.frames, static_cast<sf_count_t>(c.samples));
        std::vector<short> decoded(c.samples);
        EXPECT_EQ(sf_read_short(sound, decoded.data(), static_cast<sf_count_t>(decoded.size())),
                  static_cast<sf_count_t>(c.samples));
        sf_close(sound);
        EXPECT_EQ(decoded, expectedSamples(c, made.values));
    }
}

// libsndfile counts the frames from the file's length, so the length field
// is checked on its own: it must announce exactly the bytes that follow.
TEST(XiReadBack, LengthFieldAnnouncesTheBytesThatFollow) {
    for (const ReadBackCase& c : READ_BACK_CASES) {
        SCOPED_TRACE(c.name);
        const Bytes xi = makeFile(c).xi;
        ASSERT_GE(xi.size(), XI_HEADER_SIZE);
        EXPECT_EQ(loadU32(xi.data() + 298), xi.size() - XI_HEADER_SIZE);
    }
}

}  // namespace
#endif
