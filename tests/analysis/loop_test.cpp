/*
 * Runs detectLoop on short sample data held in memory and checks both the loop flag and the data
 * size it leaves in the job. Each row builds its own SampleInput and makes one detectLoop call:
 * the first test varies the two frame values, the second the claimed size and the frame length,
 * the third uses data too short for two frames. The rows pin the limits: 8-bit frames may differ
 * by up to 12 and must lie at least 8 from silence, 16-bit frames by up to 3276 and at least 1967
 * from silence.
 */
#include <gtest/gtest.h>

#include <vector>

#include "analysis/loop.h"
#include "analysis/sample_input.h"

namespace {

// Values are in the sample's own range, so 8-bit rows count from 128 and 16-bit rows from 0. For
// example 5000 and 8276 differ by 3276 and loop, while 8277 is one step too far.
struct Frames {
    int bitsPerSample;
    int first;
    int secondToLast;
    bool loop;
};

// In the order a reader checks them: near-equality, then the distance of
// each frame from silence (128, or 0 for 16 bit), at and just past each limit.
const Frames FRAME_TABLE[] = {
    {8, 140, 150, true},      {8, 100, 112, true},      {8, 100, 113, false},     {8, 112, 100, true},
    {8, 120, 136, false},     {8, 0, 12, true},         {8, 255, 243, true},      {8, 255, 0, false},
    {8, 136, 136, true},      {8, 135, 135, false},     {8, 120, 120, true},      {8, 121, 121, false},
    {8, 135, 136, false},     {8, 136, 135, false},     {8, 124, 132, false},     {8, 140, 130, false},
    {16, 5000, 8276, true},   {16, 5000, 8277, false},  {16, 8276, 5000, true},   {16, -5000, -8277, false},
    {16, 32000, -32000, false}, {16, 32767, -32768, false},
    {16, 1967, 1967, true},   {16, -1967, -1967, true}, {16, -32768, -32768, true},
    {16, 1966, 1966, false},  {16, -1966, -1966, false}, {16, 1966, 1967, false}, {16, 1967, 1966, false},
    {16, 2000, 1000, false},  {16, 3000, 0, false},
};

TEST(DetectLoop, ComparesTheFirstAndTheSecondToLastFrame) {
    for (const Frames& row : FRAME_TABLE) {
        SCOPED_TRACE(testing::Message() << row.bitsPerSample << "-bit F=" << row.first << " L=" << row.secondToLast);
        // The last frame is silence: it must play no part.
        const int silence = row.bitsPerSample == 16 ? 0 : 128;
        // With four frames, the second-to-last sits at index 2. The silence at index 1 also guards
        // the position: a read one frame off in either direction would meet silence and turn the
        // looping rows into non-loops.
        const Bytes data = samplesOf(row.bitsPerSample, {row.first, silence, row.secondToLast, silence});
        SampleInput file(row.bitsPerSample, data);
        detectLoop(file.job, file.input);
        EXPECT_EQ(file.job.loopDetected, row.loop);
        // A loop costs one sample of the data, 1 byte of 4 in 8 bit and 2 bytes of 8 in 16 bit;
        // without a loop the size must stay as it was.
        const int dropped = row.loop ? row.bitsPerSample / 8 : 0;
        EXPECT_EQ(file.job.wav.dataSize, static_cast<std::int64_t>(data.size()) - dropped);
    }
}

// dataSize is the size the job claims, which may differ from data.size(), and blockAlign is the
// frame length in bytes, which need not match the sample width.
struct Layout {
    const char* name;
    int bitsPerSample;
    Bytes data;
    std::int64_t dataSize;
    int blockAlign;
    bool loop;
    std::int64_t dataSizeAfter;
};

// Frames that a looping sample would have, at other sizes and frame lengths.
TEST(DetectLoop, ReadsTwoBytesOfEachFrameWhereverItLies) {
    // Two frames of 65535 bytes, the largest length a 16-bit blockAlign holds. The second-to-last
    // frame is then the first one, so 140 is compared with itself.
    Bytes wideFrames(2 * 65535, 0);
    wideFrames[0] = 140;  // read as 140: its second byte is 0
    const Layout layouts[] = {
        {"8-bit, exactly two frames", 8, samples8({140, 0}), 2, 1, true, 1},
        {"8-bit, exactly two frames near silence", 8, samples8({130, 200}), 2, 1, false, 2},
        {"16-bit, exactly two frames", 16, samples16({5000, 7}), 4, 2, true, 2},
        {"8-bit, size beyond the file: L reads as 0", 8, samples8({12, 128, 128}), 10, 1, true, 9},
        {"8-bit, size beyond the file, F too far from 0", 8, samples8({13, 128, 128}), 10, 1, false, 10},
        {"16-bit, size beyond the file never loops", 16, samples16({-1967, 0}), 20, 2, false, 20},
        {"8-bit, frames of 0 bytes read as 0", 8, samples8({200, 200, 200}), 3, 0, true, 2},
        {"16-bit, frames of 0 bytes read as 0", 16, samples16({5000, 5000}), 4, 0, false, 4},
        {"16-bit, frames of 1 byte keep the low byte", 16, {0xB0, 0x13, 0xB0, 0x13}, 4, 1, false, 4},
        {"8-bit, frames of 65535 bytes", 8, wideFrames, 2 * 65535, 65535, true, 2 * 65535 - 1},
        {"8-bit, frames of 3 bytes", 8, {140, 0, 9, 150, 0, 9, 128, 128, 128}, 9, 3, true, 8},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        SampleInput file(layout.bitsPerSample, layout.data, layout.dataSize);
        // Replaces the frame length that the SampleInput constructor derived from the sample
        // width, so it has to come before detectLoop.
        file.job.wav.blockAlign = static_cast<std::uint16_t>(layout.blockAlign);
        detectLoop(file.job, file.input);
        EXPECT_EQ(file.job.loopDetected, layout.loop);
        // The loss is one sample even when frames are longer: 131070 bytes in frames of 65535
        // become 131069.
        EXPECT_EQ(file.job.wav.dataSize, layout.dataSizeAfter);
    }
}

// Shorter data have no second-to-last frame of their own: its position would
// lie in the bytes ahead of the data. Nothing is read and nothing is a loop.
TEST(DetectLoop, ReadsNothingForDataShorterThanTwoFrames) {
    const Layout layouts[] = {
        {"8-bit, one frame", 8, samples8({140}), 1, 1, false, 1},
        {"16-bit, three bytes of frames of 2", 16, samples16({5000, 5000}), 3, 2, false, 3},
        {"frames of 65535 bytes, one byte short", 8, Bytes(2 * 65535, 140), 2 * 65535 - 1, 65535, false,
         2 * 65535 - 1},
        {"size 0", 8, samples8({140, 140}), 0, 1, false, 0},
        {"16-bit, size 0", 16, {}, 0, 2, false, 0},
        {"16-bit, one sample", 16, samples16({5000}), 2, 2, false, 2},
        // Frames of 0 bytes: still fewer than two samples.
        {"8-bit, size 0, frames of 0 bytes", 8, {}, 0, 0, false, 0},
        {"8-bit, one sample, frames of 0 bytes", 8, samples8({140}), 1, 0, false, 1},
        {"8-bit, one sample of 0, frames of 0 bytes", 8, samples8({0}), 1, 0, false, 1},
        {"16-bit, size 0, frames of 0 bytes", 16, {}, 0, 0, false, 0},
        {"16-bit, one sample, frames of 0 bytes", 16, samples16({5000}), 2, 0, false, 2},
        {"negative size", 8, samples8({140, 140}), -2, 1, false, -2},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        SampleInput file(layout.bitsPerSample, layout.data, layout.dataSize);
        file.job.wav.blockAlign = static_cast<std::uint16_t>(layout.blockAlign);
        // Set beforehand so that the check below proves detectLoop clears an old result and does
        // not just leave the flag alone.
        file.job.loopDetected = true;
        detectLoop(file.job, file.input);
        EXPECT_FALSE(file.job.loopDetected);
        EXPECT_EQ(file.job.wav.dataSize, layout.dataSizeAfter);
        EXPECT_EQ(file.input.position, 0u);
    }
}

}  // namespace
