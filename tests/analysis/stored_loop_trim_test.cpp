// The trim of a sample with a stored loop: the frames behind the loop's
// end never sound and are left out, the cut stops at the loop's start at the
// latest, and idiot mode keeps every frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "analysis/sample_input.h"
#include "analysis/trim.h"

namespace {

struct StoredLoopCase {
    const char* name;
    int bitsPerSample;
    StoredLoop loop;
    bool idiotMode;
    std::uint32_t cut;
    std::int64_t dataSize;  // what the rest of the pipeline writes from
};

// 10 silent samples, then 30 loud ones: without a loop the trim cuts 9.
std::vector<int> silenceThenLoud(int bitsPerSample) {
    std::vector<int> values(10, bitsPerSample == 16 ? -1 : 128);
    values.insert(values.end(), 30, bitsPerSample == 16 ? 3000 : 200);
    return values;
}

TEST(FindSampleStart, AStoredLoopBoundsTheCutAndTheData) {
    const StoredLoopCase cases[] = {
        {"16-bit, the loop starts ahead of the crossing", 16, {LoopKind::Forward, 5, 30}, false, 5, 60},
        {"16-bit, the loop starts at the crossing", 16, {LoopKind::Forward, 9, 40}, false, 9, 80},
        {"16-bit, the loop starts behind the crossing", 16, {LoopKind::PingPong, 20, 30}, false, 9, 60},
        {"16-bit, the loop starts at the first frame", 16, {LoopKind::Forward, 0, 40}, false, 0, 80},
        {"8-bit, the loop starts ahead of the crossing", 8, {LoopKind::PingPong, 3, 25}, false, 3, 25},
        {"8-bit, a loop of the last frame", 8, {LoopKind::Forward, 39, 40}, false, 9, 40},
        {"16-bit, idiot mode", 16, {LoopKind::Forward, 5, 30}, true, 0, 80},
        {"8-bit, idiot mode", 8, {LoopKind::PingPong, 3, 25}, true, 0, 40},
    };
    for (const StoredLoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        SampleInput file(c.bitsPerSample, samplesOf(c.bitsPerSample, silenceThenLoud(c.bitsPerSample)));
        file.job.storedLoop = c.loop;
        Settings settings;
        settings.idiotMode = c.idiotMode;
        ASSERT_TRUE(findSampleStart(file.job, settings, file.input));
        EXPECT_EQ(file.job.cutSamples, c.cut);
        EXPECT_EQ(file.job.cutBytes, c.cut * static_cast<std::uint32_t>(c.bitsPerSample / 8));
        EXPECT_EQ(file.job.wav.dataSize, c.dataSize);
        EXPECT_TRUE(file.job.crossingFound);
        EXPECT_EQ(file.job.storedLoop.start, c.loop.start) << "the loop's points stay in frames of the data";
        EXPECT_EQ(file.job.storedLoop.end, c.loop.end);
    }
}

// What sounds only behind the loop's end never sounds: the sample is as
// quiet as its frames up to there.
TEST(FindSampleStart, FramesBehindAStoredLoopAreNotScanned) {
    std::vector<int> values(40, 2);
    values.insert(values.end(), 10, 3000);
    SampleInput file(16, samples16(values));
    file.job.storedLoop = {LoopKind::Forward, 0, 40};
    EXPECT_FALSE(findSampleStart(file.job, Settings{}, file.input));
    EXPECT_EQ(file.job.maxAmplitude, 2);

    SampleInput plain(16, samples16(values));
    EXPECT_TRUE(findSampleStart(plain.job, Settings{}, plain.input)) << "without the loop it would sound";
}

}  // namespace
