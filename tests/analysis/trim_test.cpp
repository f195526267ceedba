#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/sample_input.h"
#include "analysis/trim.h"
#include "support/counted_reads.h"

namespace {

// Sets the level of the one width under test and leaves the other settings at their defaults. The
// level is an amplitude, a distance from silence, and not a sample value.
Settings settingsWithLevel(int bitsPerSample, int level) {
    Settings settings;
    if (bitsPerSample == 16) {
        settings.triggerLevel16 = static_cast<std::uint16_t>(level);
    } else {
        settings.triggerLevel8 = static_cast<std::uint8_t>(level);
    }
    return settings;
}

// trigger and cut are counted in samples from the start of the data; cut is also the index of the
// first sample that is kept.
struct Expected {
    std::uint32_t trigger;
    bool crossing;
    std::uint32_t cut;
};

// Runs the whole analysis and checks its results against the expectation.
void expectAnalysis(int bitsPerSample, const Bytes& data, int level, const Expected& expected) {
    SampleInput file(bitsPerSample, data);
    // ASSERT_TRUE leaves just this helper when it fails, so the calling test goes on with its next
    // row.
    ASSERT_TRUE(findSampleStart(file.job, settingsWithLevel(bitsPerSample, level), file.input));
    EXPECT_EQ(file.job.triggerIndex, expected.trigger);
    EXPECT_EQ(file.job.crossingFound, expected.crossing);
    EXPECT_EQ(file.job.cutSamples, expected.cut);
    // The byte count follows from the sample count, so a cut of 99999 samples is 99999 bytes in 8
    // bit and 199998 in 16 bit.
    EXPECT_EQ(file.job.cutBytes, expected.cut * static_cast<std::uint32_t>(bitsPerSample / 8));
}

// 8-bit samples all above silence, quiet up to the trigger and loud from it on.
std::vector<int> quietThenLoudAbove128(int count, int trigger) {
    // 130 has amplitude 2 and 200 has amplitude 72, on either side of the level 64 the callers
    // use. Both lie above 128 and so share one sign class, which leaves no crossing to find.
    std::vector<int> values(static_cast<std::size_t>(count), 130);
    for (int i = trigger; i < count; ++i) values[static_cast<std::size_t>(i)] = 200;
    return values;
}

// samples holds plain values, which samplesOf turns into bytes of the row's width.
struct Example {
    const char* name;
    int bitsPerSample;
    std::vector<int> samples;
    int level;
    Expected expected;
};

// In the first row 200 is the first sample at least 64 from 128, so the trigger is 5; going back,
// 128 and 130 at indexes 2 and 3 differ in class, so the cut is 2. Without a crossing the expected
// cut is the larger of count - 2 and trigger + 1: 998 for 1000 samples with the trigger at 500,
// but 1000, the whole sample, with the trigger at 999.
TEST(FindSampleStart, StartsAtTheLastSampleBeforeTheNearestSignChange) {
    const std::vector<Example> examples = {
        {"change well before the trigger", 8, {128, 128, 128, 130, 140, 200, 210}, 64, {5, true, 2}},
        {"trigger and the sample behind it change", 8, {128, 128, 150, 200, 60}, 64, {3, true, 3}},
        {"change only behind the trigger", 8, {200, 210, 180, 60}, 64, {0, true, 2}},
        {"trigger at 0, change at the first pair", 8, {200, 60, 60}, 64, {0, true, 0}},
        {"no change, trigger far from the end", 8, quietThenLoudAbove128(1000, 500), 64, {500, false, 998}},
        {"no change, trigger second-to-last", 8, quietThenLoudAbove128(1000, 998), 64, {998, false, 999}},
        {"no change, trigger last", 8, quietThenLoudAbove128(1000, 999), 64, {999, false, 1000}},
        {"one sample", 8, {200}, 64, {0, false, 1}},
        {"16-bit: -1 then 0 changes, 0 then 5 does not", 16, {-1, -1, 0, 5, 3000}, 1638, {4, true, 1}},
        {"16-bit: -2 then a loud positive changes", 16, {-1, -2, 3000}, 1638, {2, true, 1}},
        {"16-bit: 0 and positives are one class", 16, {0, 0, 3000, 10}, 1638, {2, false, 3}},
    };
    for (const Example& example : examples) {
        SCOPED_TRACE(example.name);
        expectAnalysis(example.bitsPerSample, samplesOf(example.bitsPerSample, example.samples), example.level,
                       example.expected);
    }
}

// Silence for 100000 samples (128, or the 16-bit centre -1), then a ramp
// away from it: the cut lands on the last silent sample for any level.
TEST(FindSampleStart, FindsTheChangeFarBehindTheFirstBlocks) {
    // Five whole blocks, so the ramp starts on a block boundary and the changing pair, 99999 and
    // 100000, is split between two blocks.
    constexpr int SILENT = 100000;
    // Index 100000 holds 129, of amplitude 1, so a level of 64 is reached at 100063. Level 0
    // triggers at index 0 instead, and the search has to run forward through the silence.
    std::vector<int> ramp8(SILENT, 128);
    for (int value = 129; value <= 255; ++value) ramp8.push_back(value);
    // The ramp starts at 0, so the value at 100000 + n is n and level 1638 triggers at 101638. The
    // levels start at 2 because the -1 of the silence already has amplitude 1.
    std::vector<int> ramp16(SILENT, -1);
    for (int value = 0; value <= 32767; ++value) ramp16.push_back(value);

    struct Case {
        int bitsPerSample;
        int level;
        std::uint32_t trigger;
    };
    const Case cases[] = {
        {8, 0, 0},           {8, 1, 100000},      {8, 64, 100063},      {8, 127, 100126},
        {16, 2, 100002},     {16, 3, 100003},     {16, 1638, 101638},   {16, 32767, 132767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitsPerSample << "-bit, level " << c.level);
        expectAnalysis(c.bitsPerSample, samplesOf(c.bitsPerSample, c.bitsPerSample == 16 ? ramp16 : ramp8),
                       c.level, {c.trigger, true, 99999});
    }
}

// Samples of one class up to `change` and of the other from it on, quiet up
// to `trigger` and loud from it on; 60000 samples, three blocks.
std::vector<int> changeAndTrigger(int bitsPerSample, int change, int trigger) {
    constexpr int COUNT = 60000;
    // The quiet values stay below the level and the loud ones reach it in both widths. The second
    // class uses -3 and 126 because -1 and 128 are a class of their own and would add another
    // change where quiet turns loud.
    const int quietA = bitsPerSample == 16 ? 2 : 130;
    const int loudA = bitsPerSample == 16 ? 5000 : 200;
    const int quietB = bitsPerSample == 16 ? -3 : 126;
    const int loudB = bitsPerSample == 16 ? -5000 : 56;
    std::vector<int> values;
    for (int i = 0; i < COUNT; ++i) {
        const bool loud = i >= trigger;
        // The two limits are independent: change picks the class and trigger the loudness, so
        // either may come first. A change of 60000 is never reached and leaves one class
        // throughout.
        values.push_back(i < change ? (loud ? loudA : quietA) : (loud ? loudB : quietB));
    }
    return values;
}

// Block 0 ends at sample 19999. With the trigger there and the change at 20000, the pair to
// compare lies in two blocks and the cut is 19999; with the trigger at 20000 the same pair has to
// be found backwards.
TEST(FindSampleStart, SearchesAcrossBlockBoundariesInBothDirections) {
    struct Case {
        const char* name;
        int change;  // first sample of the second class; 60000: none
        int trigger;
        Expected expected;
    };
    const Case cases[] = {
        {"last of block 0, change just behind it", 20000, 19999, {19999, true, 19999}},
        {"last of block 0, change two behind it", 20001, 19999, {19999, true, 20000}},
        {"first of block 1, change just before it", 20000, 20000, {20000, true, 19999}},
        {"first of block 1, change at the first pair", 1, 20000, {20000, true, 0}},
        {"last of block 0, change near the start", 3, 19999, {19999, true, 2}},
        {"forward to the last pair", 59999, 20000, {20000, true, 59998}},
        {"no change, trigger in block 1", 60000, 20000, {20000, false, 59998}},
        {"no change, trigger last", 60000, 59999, {59999, false, 60000}},
    };
    // Blocks are counted in samples, so the same indexes meet the same boundaries in both widths,
    // though a 16-bit block has twice the bytes.
    for (int bitsPerSample : {8, 16}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << bitsPerSample << "-bit: " << c.name);
            const int level = bitsPerSample == 16 ? 1638 : 64;
            const Bytes data = samplesOf(bitsPerSample, changeAndTrigger(bitsPerSample, c.change, c.trigger));
            expectAnalysis(bitsPerSample, data, level, c.expected);
        }
    }
}

// 50000 samples, so two whole blocks and one of 10000, behind them the bytes
// of another chunk that read as loud samples of the other class: the last
// block holds the data's samples alone, for the scan and for the search.
TEST(FindSampleStart, TheLastPartialBlockEndsWithTheData) {
    constexpr int COUNT = 50000;
    for (int bitsPerSample : {8, 16}) {
        SCOPED_TRACE(bitsPerSample);
        const int quiet = bitsPerSample == 16 ? 2 : 130;
        const int loud = bitsPerSample == 16 ? 5000 : 200;
        // The last block has room for 10000 more samples, so these 1000 would land in it if the
        // read were not limited to the data.
        const Bytes behind = samplesOf(bitsPerSample, std::vector<int>(1000, bitsPerSample == 16 ? -5000 : 56));
        const auto withChunkBehind = [&](const std::vector<int>& values) {
            Bytes bytes = samplesOf(bitsPerSample, values);
            bytes.insert(bytes.end(), behind.begin(), behind.end());
            return bytes;
        };
        const std::int64_t dataSize = COUNT * bitsPerSample / 8;
        const int level = bitsPerSample == 16 ? 1638 : 64;

        // Loud from 49990 on and one class throughout: no crossing in the data.
        std::vector<int> lateTrigger(COUNT, quiet);
        std::fill(lateTrigger.begin() + 49990, lateTrigger.end(), loud);
        // The claimed size leaves out the appended bytes, though the file can deliver them.
        SampleInput late(bitsPerSample, withChunkBehind(lateTrigger), dataSize);
        ASSERT_TRUE(findSampleStart(late.job, settingsWithLevel(bitsPerSample, level), late.input));
        EXPECT_EQ(late.job.triggerIndex, 49990u);
        EXPECT_FALSE(late.job.crossingFound);
        // This is count - 2, the cut for data without a crossing. Reading on would find a change
        // between 49999 and 50000 and give 49999.
        EXPECT_EQ(late.job.cutSamples, 49998u);

        // Quiet throughout: no trigger, and the highest amplitude is the data's.
        SampleInput quietFile(bitsPerSample, withChunkBehind(std::vector<int>(COUNT, quiet)), dataSize);
        EXPECT_FALSE(findSampleStart(quietFile.job, settingsWithLevel(bitsPerSample, level), quietFile.input));
        EXPECT_EQ(quietFile.job.maxAmplitude, 2);
    }
}

// The scan stops at the trigger, so 128, 200, 0 at level 64 reports 72 and not the 128 of the last
// sample. Full negative swing goes one past the top level: 8-bit 0 has amplitude 128 against a
// level of 127. Without a whole sample even level 0 is not reached.
TEST(ScanForTrigger, FindsTheFirstSampleThatReachesTheLevel) {
    struct Case {
        const char* name;
        int bitsPerSample;
        Bytes data;
        int level;
        bool reached;
        std::uint32_t trigger;
        std::uint16_t maxAmplitude;
    };
    const Case cases[] = {
        {"level 0: the first sample, even silence", 8, samples8({128, 200}), 0, true, 0, 0},
        {"8-bit 0 reaches the level of 100 %", 8, samples8({128, 254, 0}), 127, true, 2, 128},
        {"16-bit -32768 reaches the level of 100 %", 16, samples16({0, 32766, -32768}), 32767, true, 2, 32768},
        {"the highest amplitude stops at the trigger", 8, samples8({128, 200, 0}), 64, true, 1, 72},
        {"16-bit -1 has amplitude 1", 16, samples16({0, 0, -1}), 1, true, 2, 1},
        {"16-bit zeros reach no level above 0", 16, samples16({0, 0, 0}), 1, false, 0, 0},
        {"none reached: the highest amplitude", 8, samples8({128, 120, 130, 125}), 64, false, 0, 8},
        {"none reached, 16-bit negative peak", 16, samples16({100, -1500, 1400}), 1638, false, 0, 1500},
        {"8-bit size 0", 8, {}, 0, false, 0, 0},
        {"16-bit size 0", 16, {}, 0, false, 0, 0},
        {"16-bit size 1: no whole sample", 16, {0x80}, 0, false, 0, 0},
        {"16-bit odd last byte is no sample", 16, {0x00, 0x00, 0x80}, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleInput file(c.bitsPerSample, c.data);
        EXPECT_EQ(scanForTrigger(file.job, settingsWithLevel(c.bitsPerSample, c.level), file.input), c.reached);
        // The trigger index is compared just for rows that reach the level; the 0 in the other
        // rows is a filler.
        if (c.reached) {
            EXPECT_EQ(file.job.triggerIndex, c.trigger);
        }
        EXPECT_EQ(file.job.maxAmplitude, c.maxAmplitude);
    }
}

TEST(ScanForTrigger, KeepsTheHighestAmplitudeOverAllBlocks) {
    for (int bitsPerSample : {8, 16}) {
        SCOPED_TRACE(bitsPerSample);
        const int silence = bitsPerSample == 16 ? 0 : 128;
        std::vector<int> values(50000, silence);
        // The larger peak lies in the third block and below silence, the smaller one in the second
        // and above it. Both stay under the level of 64, so the scan runs to the end and has to
        // carry the maximum along.
        values[45000] = silence - 60;
        values[30000] = silence + 20;
        SampleInput file(bitsPerSample, samplesOf(bitsPerSample, values));
        EXPECT_FALSE(scanForTrigger(file.job, settingsWithLevel(bitsPerSample, 64), file.input));
        EXPECT_EQ(file.job.maxAmplitude, 60);
    }
}

// The data end where the file ends: what a block does not deliver is not
// examined (as 8-bit bytes of 0 it would be loud).
TEST(ScanForTrigger, ExaminesOnlySamplesTheFileDelivers) {
    // The second block is delivered half full and the third not at all. A missing byte taken as 0
    // would have amplitude 128 and trigger.
    SampleInput file(8, samples8(std::vector<int>(30000, 129)), 45000);
    EXPECT_FALSE(scanForTrigger(file.job, settingsWithLevel(8, 64), file.input));
    EXPECT_EQ(file.job.maxAmplitude, 1);
}

// The search, by contrast, reads what the file cannot deliver as bytes of
// 0, never as what the buffer held before.
TEST(FindZeroCrossing, ReadsMissingBytesAsZero) {
    for (int bitsPerSample : {8, 16}) {
        SCOPED_TRACE(bitsPerSample);
        const int loud = bitsPerSample == 16 ? -5000 : 200;  // not in the class of 0
        const int width = bitsPerSample / 8;
        // Samples 30000 to 44999 are claimed but absent. Read as 0 they differ in class from the
        // loud ones, which puts the change between 29999 and 30000; old buffer contents would be
        // of the loud class and hide it.
        SampleInput file(bitsPerSample, samplesOf(bitsPerSample, std::vector<int>(30000, loud)), 45000 * width);
        // findZeroCrossing starts from this index, which scanForTrigger would normally have
        // stored.
        file.job.triggerIndex = 0;
        findZeroCrossing(file.job, file.input);
        EXPECT_TRUE(file.job.crossingFound);
        EXPECT_EQ(file.job.cutSamples, 29999u);
    }
}

// A read that fails at the data's first byte leaves no sample to be the
// trigger, even for level 0, which the first sample always reaches.
TEST(ScanForTrigger, ABlockThatDeliversNothingHoldsNoTrigger) {
    for (int bitsPerSample : {8, 16}) {
        SCOPED_TRACE(bitsPerSample);
        SampleInput file(bitsPerSample, {}, 100);
        EXPECT_FALSE(scanForTrigger(file.job, settingsWithLevel(bitsPerSample, 0), file.input));
        EXPECT_EQ(file.job.maxAmplitude, 0);
    }
}

TEST(ScanForTrigger, ReadsNothingBehindTheTriggersBlock) {
    for (int bitsPerSample : {8, 16}) {
        SCOPED_TRACE(bitsPerSample);
        // The quiet amplitudes are 2 and 3, below the level of 10, so sample 25005 in the second
        // block is the first to reach it.
        SampleInput file(bitsPerSample, samplesOf(bitsPerSample, changeAndTrigger(bitsPerSample, 25000, 25005)));
        ASSERT_TRUE(scanForTrigger(file.job, settingsWithLevel(bitsPerSample, 10), file.input));
        EXPECT_EQ(file.job.triggerIndex, 25005u);
        const std::uint64_t endOfSecondBlock = HEADER_BYTES + 2 * BLOCK_SAMPLES * static_cast<std::uint32_t>(bitsPerSample / 8);
        // An upper limit, so reading less than two whole blocks passes as well. In 8 bit the limit
        // is 7 + 40000 bytes.
        EXPECT_LE(file.input.position, endOfSecondBlock);
    }
}

// Amplitudes go up to 32768, for the sample -32768, which fits an unsigned 16-bit value but not a
// signed one.
TEST(SampleAmplitude, MeasuresTheDistanceFromSilence) {
    struct Case {
        int bitsPerSample;
        std::int32_t sample;
        std::uint16_t amplitude;
    };
    const Case cases[] = {
        {8, 128, 0},   {8, 129, 1},   {8, 255, 127},     {8, 127, 1},       {8, 0, 128},
        {16, 0, 0},    {16, -1, 1},   {16, 1, 1},        {16, 32767, 32767}, {16, -32768, 32768},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sampleAmplitude(c.sample, c.bitsPerSample), c.amplitude) << c.bitsPerSample << "-bit " << c.sample;
    }
}

// The two widths run in opposite directions: above the centre is -1 in 8 bit but 1 in 16 bit. The
// crossing cases depend on whether two neighbours differ, not on which sign they have. With the
// 16-bit centre at -1, a step from 0 to 5 is no change.
TEST(SignClass, CentresOn128And16BitMinusOne) {
    struct Case {
        int bitsPerSample;
        std::int32_t sample;
        int signClass;
    };
    const Case cases[] = {
        {8, 255, -1},  {8, 129, -1},  {8, 128, 0},  {8, 127, 1},  {8, 0, 1},
        {16, -32768, -1}, {16, -2, -1}, {16, -1, 0}, {16, 0, 1}, {16, 5, 1}, {16, 32767, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(signClass(c.sample, c.bitsPerSample), c.signClass) << c.bitsPerSample << "-bit " << c.sample;
    }
}

// The blocks the scan passed on its way to the trigger are not walked again
// sample by sample: the search goes back to the nearest that holds another
// class, however many of one class lie between, and finds the change there.
// 160000 samples, eight blocks; the trigger at 150000, in the last one.
TEST(FindSampleStart, LooksBackOverScannedBlocksOfOneClass) {
    struct Marks {
        int from;
        int to;  // behind the last sample of the marks
        bool middle;  // the value between the classes (128, or 16-bit -1) instead of the other class
    };
    struct Case {
        const char* name;
        std::vector<Marks> marks;
        Expected expected;
    };
    const Case cases[] = {
        {"one sample of the other class in block 1", {{30000, 30001, false}}, {150000, true, 30000}},
        {"the other class up to block 2", {{0, 45000, false}}, {150000, true, 44999}},
        {"one middle sample in block 1", {{30000, 30001, true}}, {150000, true, 30000}},
        {"the nearest of two", {{10000, 10001, false}, {50000, 50001, true}}, {150000, true, 50000}},
        {"the last sample of block 6", {{139999, 140000, false}}, {150000, true, 139999}},
        {"at the very first sample", {{0, 1, false}}, {150000, true, 0}},
        {"none: the search goes forward", {}, {150000, false, 159998}},
    };
    for (int bitsPerSample : {8, 16}) {
        const int quiet = bitsPerSample == 16 ? -3 : 126;
        const int loud = bitsPerSample == 16 ? -5000 : 56;
        const int other = bitsPerSample == 16 ? 2 : 130;
        const int middle = bitsPerSample == 16 ? -1 : 128;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << bitsPerSample << "-bit: " << c.name);
            std::vector<int> values(160000, quiet);
            std::fill(values.begin() + 150000, values.end(), loud);
            for (const Marks& marks : c.marks) {
                std::fill(values.begin() + marks.from, values.begin() + marks.to, marks.middle ? middle : other);
            }
            expectAnalysis(bitsPerSample, samplesOf(bitsPerSample, values), bitsPerSample == 16 ? 1638 : 64,
                           c.expected);
        }
    }
}

// The trim's worst case: one class up to the very last sample, which is the
// trigger. The search learns from the scan that no block holds a change, so
// the data are read once, not a second time backwards.
TEST(FindSampleStart, ReadsTheWorstCaseOnce) {
    for (int bitsPerSample : {8, 16}) {
        SCOPED_TRACE(bitsPerSample);
        std::vector<int> values(200000, bitsPerSample == 16 ? 100 : 130);
        values.back() = bitsPerSample == 16 ? 30000 : 250;
        SampleInput file(bitsPerSample, samplesOf(bitsPerSample, values));
        const CountedReads counted(file.input);
        ASSERT_TRUE(findSampleStart(file.job, settingsWithLevel(bitsPerSample, bitsPerSample == 16 ? 1638 : 64),
                                    file.input));
        EXPECT_EQ(file.job.cutSamples, 200000u);
        EXPECT_FALSE(file.job.crossingFound);
        EXPECT_EQ(counted.bytesAsked, file.bytes.size() - HEADER_BYTES);
    }
}

// What the driver builds the end of the file's line from.
TEST(FindSampleStart, RecordsWhatTheLineShows) {
    // goesAhead is the return value of findSampleStart; the last three fields are read from the
    // job afterwards.
    struct Case {
        const char* name;
        int bitsPerSample;
        std::vector<int> samples;
        bool idiotMode;
        bool loopDetected;
        bool goesAhead;
        bool crossingFound;
        std::uint32_t cutSamples;
        std::uint16_t maxAmplitude;
    };
    // Idiot mode and a loop report a crossing with nothing cut and a maximum of 0, although their
    // data contain samples that reach the level. Without a trigger the maximum is the peak of the
    // data, here 2 or 800.
    const Case cases[] = {
        {"trimmed", 8, {128, 128, 128, 130, 140, 200, 210}, false, false, true, true, 2, 72},
        {"no zero crossing", 8, {200}, false, false, true, false, 1, 72},
        {"idiot mode", 8, {128, 128, 200}, true, false, true, true, 0, 0},
        {"loop", 16, {5000, 0, 5000, 0}, false, true, true, true, 0, 0},
        {"no trigger, 8-bit", 8, {128, 130, 128}, false, false, false, false, 0, 2},
        {"no trigger, 16-bit", 16, {0, 800, -800}, false, false, false, false, 0, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleInput file(c.bitsPerSample, samplesOf(c.bitsPerSample, c.samples));
        // Set directly, since detectLoop is not run here; it has to be in place before
        // findSampleStart reads it.
        file.job.loopDetected = c.loopDetected;
        Settings settings = settingsWithLevel(c.bitsPerSample, c.bitsPerSample == 16 ? 1638 : 64);
        settings.idiotMode = c.idiotMode;
        EXPECT_EQ(findSampleStart(file.job, settings, file.input), c.goesAhead);
        EXPECT_EQ(file.job.crossingFound, c.crossingFound);
        EXPECT_EQ(file.job.cutSamples, c.cutSamples);
        EXPECT_EQ(file.job.maxAmplitude, c.maxAmplitude);
    }
}

// The "max amp" percentage counts from these; at the amplitudes below a
// 16-bit full scale of 32766 would round to the next tenth.
TEST(FindSampleStart, MaxAmplitudeAndFullScale) {
    EXPECT_EQ(fullScale(8), 127);
    EXPECT_EQ(fullScale(16), 32767);
    // For example 1753 is 5.3499 % of 32767 but 5.3501 % of 32766, so the tenths would be 5.3 and
    // 5.4.
    for (const int sample : {1753, -19021, 26819, 32750}) {
        SCOPED_TRACE(sample);
        SampleInput file(16, samples16({0, sample, 0}));
        // None of the samples reaches 32767, so the scan covers the whole data and the maximum is
        // the true peak.
        EXPECT_FALSE(findSampleStart(file.job, settingsWithLevel(16, 32767), file.input));
        EXPECT_EQ(file.job.maxAmplitude, std::abs(sample));
    }
}

TEST(FindSampleStart, CopiesIdiotModeAndLoopsWholeWithoutReading) {
    for (const bool idiotMode : {true, false}) {
        SCOPED_TRACE(idiotMode ? "idiot mode" : "loop");
        SampleInput file(8, samples8({128, 128, 200, 60}));
        // One reason at a time: the loop flag is set just when idiot mode is off, so each has to
        // be enough alone.
        file.job.loopDetected = !idiotMode;
        // Leftovers as from an earlier file, so the zeros expected below prove that the results
        // are reset.
        file.job.maxAmplitude = 99;
        file.job.cutSamples = 7;
        file.job.cutBytes = 7;
        Settings settings = settingsWithLevel(8, 64);
        settings.idiotMode = idiotMode;
        ASSERT_TRUE(findSampleStart(file.job, settings, file.input));
        EXPECT_TRUE(file.job.crossingFound);
        EXPECT_EQ(file.job.cutSamples, 0u);
        EXPECT_EQ(file.job.cutBytes, 0u);
        EXPECT_EQ(file.job.maxAmplitude, 0);
        // The 200 at index 2 would trigger if the data were scanned; a position still at 0 shows
        // that they were not read.
        EXPECT_EQ(file.input.position, 0u);
    }
}

}  // namespace
