// Converts sine-wave WAV files, plays the XI instruments on C-5 in two real
// tracker engines and listens: the recorded tone must come back at its pitch,
// and a prepared loop must keep sounding where a plain sample stops.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>

#include "playback/render.h"
#include "playback/tone_wav.h"
#include "playback/xm_module.h"
#include "support/converter_run.h"
#include "support/scratch_dir.h"
#include "support/wav_builder.h"

namespace {

constexpr double TONE_HZ = 441.0;

// How much a tracker's pitch may stray. xmp applies relative note and
// finetune exactly. openmpt123 rounds the finetune down to sixteenths of a
// semitone, as FastTracker 2 does: at most 6.25 cents flat, and 4.4 cents
// at the rates tested here.
constexpr double XMP_CENTS = 0.1;
constexpr double OPENMPT_CENTS = 6.0;

// The rate that the XM format plays on C-5 for the relative note and
// finetune that the converter is meant to store for a WAV rate: worked out
// here from the rate alone, not read from the produced header.
double formatRateOnC5(std::int32_t wavRate) {
    const double x = 17.31211 * std::log(static_cast<double>(wavRate)) - 0.854;
    const double finetune = std::round((x - std::trunc(x)) * 128) - 64;  // std::round: halves away from zero
    const double relativeNote = std::trunc(x) - 167;
    return 8363 * std::exp2((relativeNote + 12 + finetune / 128) / 12);
}

struct Played {
    std::vector<double> xmp;
    std::vector<double> openmpt;
    std::string report;  // the converter's console output
};

// Converts TONE.WAV with the given percentage and plays TONE.XI on C-5 for
// the given number of pattern rows in both engines.
Played convertAndPlay(const Bytes& wav, const std::string& percent, std::uint16_t rows) {
    ScratchDir folder;
    writeFile(folder / "TONE.WAV", wav);
    Played played;
    played.report = runKrivelan(folder.path, {"TONE.WAV", percent}).output;
    if (!std::filesystem::exists(folder / "TONE.XI")) throw std::runtime_error("no TONE.XI:\n" + played.report);
    writeFile(folder / "TONE.XM", xmModuleFromXi(readFile(folder / "TONE.XI"), rows));
    played.xmp = renderModule(XMP, folder / "TONE.XM");
    played.openmpt = renderModule(OPENMPT, folder / "TONE.XM");
    return played;
}

double seconds(const std::vector<double>& signal) { return static_cast<double>(signal.size()) / RENDER_RATE; }

std::uint16_t rowsFor(double playSeconds) {
    return static_cast<std::uint16_t>(std::ceil(playSeconds / XM_SECONDS_PER_ROW)) + 1;
}

struct PitchCase {
    std::int32_t rate;
    int bits;
};

void PrintTo(const PitchCase& c, std::ostream* out) { *out << c.rate << " Hz, " << c.bits << " bit"; }

class PitchOnC5 : public testing::TestWithParam<PitchCase> {};

// Idiot mode copies the sine whole, so the first pass lasts one second.
TEST_P(PitchOnC5, RecordedToneComesBackInBothEngines) {
    const PitchCase c = GetParam();
    const auto frames = static_cast<std::size_t>(c.rate);
    const Played played = convertAndPlay(sineWav(TONE_HZ, c.rate, c.bits, frames, 0), "-1", rowsFor(1.2));
    // The first pass, leaving out the attack and the last moments of the sample.
    const double from = 0.1;
    const double to = 0.9;
    ASSERT_GE(seconds(played.xmp), to) << played.report;
    ASSERT_GE(seconds(played.openmpt), to) << played.report;

    const double xmpExpected = TONE_HZ * formatRateOnC5(c.rate) / c.rate;
    const double xmpTone = toneFrequency(played.xmp, from, to);
    EXPECT_NEAR(centsBetween(xmpTone, xmpExpected), 0, XMP_CENTS)
        << "xmp played " << xmpTone << " Hz, the format's rule gives " << xmpExpected << " Hz";

    const double openmptTone = toneFrequency(played.openmpt, from, to);
    EXPECT_NEAR(centsBetween(openmptTone, TONE_HZ), 0, OPENMPT_CENTS)
        << "openmpt123 played " << openmptTone << " Hz for a " << TONE_HZ << " Hz recording";
}

const PitchCase PITCH_CASES[] = {
    {8000, 8},  {8000, 16},
    {11025, 8}, {11025, 16},
    {22050, 8}, {22050, 16},
    {44100, 8}, {44100, 16},
    {48000, 8}, {48000, 16},
};

INSTANTIATE_TEST_SUITE_P(Rates, PitchOnC5, testing::ValuesIn(PITCH_CASES),
                         [](const testing::TestParamInfo<PitchCase>& testCase) {
                             return std::to_string(testCase.param.rate) + "Hz_" + std::to_string(testCase.param.bits) +
                                    "bit";
                         });

struct LoopCase {
    int bits;
    bool prepared;
};

void PrintTo(const LoopCase& c, std::ostream* out) {
    *out << c.bits << " bit, " << (c.prepared ? "prepared loop" : "plain sample");
}

class LoopPlayback : public testing::TestWithParam<LoopCase> {};

// 22050 Hz holds exactly 50 frames per cycle of the tone. A prepared loop
// is 150 whole cycles plus one frame that repeats the first: starting at the
// crest, the first and the second-to-last frame nearly match, far from
// silence. The plain sample starts at silence, which no loop can.
TEST_P(LoopPlayback, PreparedLoopKeepsSoundingPlainSampleStops) {
    const LoopCase c = GetParam();
    constexpr std::int32_t RATE = 22050;
    constexpr std::size_t FRAMES = 150 * 50 + 1;
    const double firstPass = static_cast<double>(FRAMES) / RATE;  // about 0.34 s
    const double phase = c.prepared ? 0.25 : 0.0;
    const Played played = convertAndPlay(sineWav(TONE_HZ, RATE, c.bits, FRAMES, phase), "0", rowsFor(1.1));
    ASSERT_EQ(played.report.find("loop \"detected\"") != std::string::npos, c.prepared) << played.report;

    const double afterFrom = firstPass + 0.15;
    const double afterTo = 1.1;
    for (const auto& [engine, signal, cents, reference] :
         {std::tuple{"xmp", &played.xmp, XMP_CENTS, TONE_HZ * formatRateOnC5(RATE) / RATE},
          std::tuple{"openmpt123", &played.openmpt, OPENMPT_CENTS, TONE_HZ}}) {
        SCOPED_TRACE(engine);
        ASSERT_GE(seconds(*signal), afterTo);
        const double during = rmsLevel(*signal, 0.05, firstPass - 0.05);
        const double after = rmsLevel(*signal, afterFrom, afterTo);
        ASSERT_GT(during, 0.01);
        if (c.prepared) {
            EXPECT_GT(after, 0.5 * during);
            // A loop one frame too long or too short would bend the pitch by
            // a quarter of a cent over its 150 cycles.
            EXPECT_NEAR(centsBetween(toneFrequency(*signal, afterFrom, afterTo), reference), 0, cents);
        } else {
            EXPECT_LT(after, 0.001 * during);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, LoopPlayback,
                         testing::Values(LoopCase{8, true}, LoopCase{16, true}, LoopCase{8, false},
                                         LoopCase{16, false}),
                         [](const testing::TestParamInfo<LoopCase>& testCase) {
                             return std::to_string(testCase.param.bits) + "bit_" +
                                    (testCase.param.prepared ? "prepared_loop" : "plain");
                         });

}  // namespace
