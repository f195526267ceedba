/*
 * Builds a WAV whose first and second-to-last samples match, converts it with and without the -1
 * parameter, and checks the XI file twice: raw header fields at fixed offsets, then the samples as
 * libsndfile decodes them. The raw check pins lengths, loop fields and type byte; the decoding
 * shows that the stored data mean the right samples. Both tests take their input from the same
 * generator, so the parameter alone makes the difference.
 */
#ifndef _WIN32
// A sample prepared as a loop, through the whole converter and back through
// libsndfile's XI reader.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <string>
#include <vector>

#include "support/converter_run.h"
#include "support/scratch_dir.h"
#include "support/wav_builder.h"

namespace {

// Puts four bytes together with the lowest first; the caller makes sure that offset + 3 lies
// inside the file.
std::uint32_t fieldAt(const Bytes& xi, std::size_t offset) {
    return static_cast<std::uint32_t>(xi[offset] | xi[offset + 1] << 8 | xi[offset + 2] << 16 | xi[offset + 3] << 24);
}

// 10001 words: first and second-to-last 5000, so the last one is dropped.
std::vector<int> loopSamples() {
    std::vector<int> samples;
    // Odd positions hold falling values, -301, -303 and so on, so a shifted or missing sample
    // shows up in the comparison.
    for (int i = 0; i < 10001; ++i) samples.push_back(i % 2 ? -300 - i : 5000);
    samples[9999] = 5000;
    samples[10000] = -7;
    return samples;
}

std::vector<short> readBack(const std::string& path, sf_count_t& frames) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    // EXPECT_NE does not leave the function, so a failed open has to return here, with frames
    // untouched.
    if (file == nullptr) return {};
    frames = info.frames;
    std::vector<short> samples(static_cast<std::size_t>(info.frames));
    sf_read_short(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

}  // namespace

TEST(LoopRun, PreparedLoopBecomesAForwardLoopOverTheWholeSample) {
    ScratchDir dir;
    const std::vector<int> samples = loopSamples();
    writeFile(dir / "LOOP.WAV", wav16(samples));
    const RunResult run = runKrivelan(dir.path, {"LOOP.WAV"});
    EXPECT_NE(run.output.find("KB │ loop \"detected\"  ;-)\n"), std::string::npos) << run.output;

    const Bytes xi = readFile(dir / "LOOP.XI");
    ASSERT_EQ(xi.size(), 338u + 20000);
    EXPECT_EQ(fieldAt(xi, 298), 20000u) << "sample length";
    EXPECT_EQ(fieldAt(xi, 302), 0u) << "loop start";
    EXPECT_EQ(fieldAt(xi, 306), 20000u) << "loop length";
    EXPECT_EQ(xi[312], 17) << "forward loop, 16-bit";

    sf_count_t frames = 0;
    const std::vector<short> decoded = readBack((dir / "LOOP.XI").string(), frames);
    ASSERT_EQ(frames, 10000);
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        // The converter stores each sample with its bits inverted: 5000 comes back as -5001.
        ASSERT_EQ(decoded[i], -1 - samples[i]) << "sample " << i << " (the first one is not silenced)";
    }
}

TEST(LoopRun, IdiotModeNeverLoops) {
    ScratchDir dir;
    const std::vector<int> samples = loopSamples();
    writeFile(dir / "LOOP.WAV", wav16(samples));
    const RunResult run = runKrivelan(dir.path, {"LOOP.WAV", "-1"});
    EXPECT_NE(run.output.find("KB │ idiot mode\n"), std::string::npos) << run.output;

    const Bytes xi = readFile(dir / "LOOP.XI");
    // All 10001 samples stay, 2 bytes each, so the data are one sample longer than in the loop
    // case.
    ASSERT_EQ(xi.size(), 338u + 20002);
    EXPECT_EQ(fieldAt(xi, 298), 20002u);
    EXPECT_EQ(fieldAt(xi, 306), 0u);
    EXPECT_EQ(xi[312], 16);
    sf_count_t frames = 0;
    const std::vector<short> decoded = readBack((dir / "LOOP.XI").string(), frames);
    ASSERT_EQ(frames, 10001);
    EXPECT_EQ(decoded.front(), -1 - 5000);
    EXPECT_EQ(decoded.back(), -1 - -7);
}
#endif
