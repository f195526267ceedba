// Converts sine-wave WAV files named by note into one instrument of several
// samples with krivelan-pack --instruments, plays chosen keys of it in two
// real tracker engines and listens: each key must sound the sample its
// keymap gives it, at the key's pitch.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "playback/render.h"
#include "playback/tone_wav.h"
#include "playback/xm_module.h"
#include "support/converter_run.h"
#include "support/scratch_dir.h"
#include "support/xm_reader.h"

namespace {

// xmp applies relative note and finetune exactly: what is left is the
// finetune's step of 1/128 semitone. openmpt123 rounds the finetune down to
// sixteenths of a semitone, as FastTracker 2 does.
constexpr double XMP_CENTS = 1.0;
constexpr double OPENMPT_CENTS = 6.0;

constexpr std::int32_t RATE = 44100;
constexpr std::size_t FRAMES = RATE * 3 / 2;

// Each sample's tone stands a third of a semitone from the others' beyond
// whole semitones, so that no other sample sounds at a key's pitch, even
// within openmpt123's tolerance. Its pitch on a key k is its tone moved by
// the semitones from its root to k.
struct SampleTone {
    const char* file;
    int root;
    double hertz;
};
const SampleTone SAMPLES[] = {
    {"Tone_C4.wav", 60, 441.0},
    {"Tone_C5.wav", 72, 441.0 * std::exp2((12 + 1.0 / 3) / 12)},
    {"Tone_G5.wav", 79, 441.0 * std::exp2((19 + 2.0 / 3) / 12)},
};

// The keys played, in MIDI notes: each root, the keys beside the halfway
// points between roots (66 is halfway between 60 and 72 and the upper one's;
// no key is halfway between 72 and 79), and keys far beyond the roots.
const std::vector<int> KEYS = {60, 65, 66, 72, 75, 76, 79, 90, 30};
const int EXPECTED_SAMPLES[] = {0, 0, 1, 1, 1, 2, 2, 2, 0};
constexpr std::uint16_t ROWS_PER_KEY = 6;

TEST(InstrumentPlayback, EachKeySoundsItsSampleAtItsPitch) {
    ScratchDir folder;
    for (const SampleTone& sample : SAMPLES) {
        writeFile(folder / sample.file, sineWav(sample.hertz, RATE, 16, FRAMES, 0));
    }
    const RunResult run = runKrivelanPack(folder.path, {"--instruments", "*.wav", "-1"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const Bytes xi = readFile(folder / "TONE.XI");
    const std::array<std::uint8_t, 96> keymap = readXi(xi).fields.keymap;
    writeFile(folder / "TONE.XM", xmModulePlayingKeys(xi, KEYS, ROWS_PER_KEY));
    const std::vector<double> xmp = renderModule(XMP, folder / "TONE.XM");
    const std::vector<double> openmpt = renderModule(OPENMPT, folder / "TONE.XM");

    for (std::size_t k = 0; k < KEYS.size(); ++k) {
        const int key = KEYS[k];
        SCOPED_TRACE("key " + std::to_string(key));
        const std::uint8_t sample = keymap[static_cast<std::size_t>(key)];
        EXPECT_EQ(sample, EXPECTED_SAMPLES[k]) << "the keymap's sample";
        const SampleTone& tone = SAMPLES[sample];
        const double expected = tone.hertz * std::exp2((key - tone.root) / 12.0);
        // The note's steady part: after its attack, before the next note.
        const double start = static_cast<double>(k * ROWS_PER_KEY) * XM_SECONDS_PER_ROW;
        const double from = start + 0.1;
        const double to = start + ROWS_PER_KEY * XM_SECONDS_PER_ROW - 0.1;
        for (const auto& [engine, signal, cents] :
             {std::tuple{"xmp", &xmp, XMP_CENTS}, std::tuple{"openmpt123", &openmpt, OPENMPT_CENTS}}) {
            SCOPED_TRACE(engine);
            ASSERT_GE(static_cast<double>(signal->size()) / RENDER_RATE, to);
            const double played = toneFrequency(*signal, from, to);
            EXPECT_NEAR(centsBetween(played, expected), 0, cents)
                << engine << " played " << played << " Hz, sample " << int{sample} << " gives " << expected << " Hz";
        }
    }
}

}  // namespace
