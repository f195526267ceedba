// Instruments that krivelan-pack made with --stored and --note-names, played
// on chosen keys in two real tracker engines: each key sounds at its own
// pitch, as far from the recording's as it lies from the root note, and a
// stored loop keeps sounding, seamlessly, long past the file's end.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <numbers>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "playback/render.h"
#include "playback/tone_wav.h"
#include "playback/xm_module.h"
#include "support/aiff_builder.h"
#include "support/converter_run.h"
#include "support/scratch_dir.h"
#include "support/wav_builder.h"

namespace {

// xmp applies relative note and finetune exactly: what is left is the
// finetune's half step and the converter's formula, within a cent.
// openmpt123 rounds the finetune down to sixteenths of a semitone, as the
// playback tests of the converter allow.
constexpr double XMP_CENTS = 1.0;
constexpr double OPENMPT_CENTS = 6.0;

// Equal temperament, A-5 (MIDI note 69) at 440 Hz.
double pitchOf(double midiNote) { return 440 * std::exp2((midiNote - 69) / 12); }

struct Instrument {
    std::string name;               // of the file, which names the XI file
    Bytes file;
    std::vector<std::string> options;  // krivelan-pack's, ahead of the pattern
    std::vector<int> keys;             // MIDI notes to play
};

// Two seconds of a tone at the pitch of root: 16-bit, or 8-bit, mono.
std::vector<int> toneSamples(double root, std::int32_t rate, int bits) {
    std::vector<int> samples;
    for (std::int32_t k = 0; k < 2 * rate; ++k) {
        const double value = std::sin(2 * std::numbers::pi * pitchOf(root) * k / rate);
        samples.push_back(bits == 8 ? 128 + static_cast<int>(std::lround(TONE_AMPLITUDE_8 * value))
                                    : static_cast<int>(std::lround(TONE_AMPLITUDE_16 * value)));
    }
    return samples;
}

Bytes toneWav(double root, std::int32_t rate, int bits, std::vector<Chunk> chunks) {
    WavLayout layout;
    layout.sampleRate = rate;
    layout.bitsPerSample = static_cast<std::uint16_t>(bits);
    const std::vector<int> samples = toneSamples(root, rate, bits);
    layout.data = bits == 8 ? samples8(samples) : samples16(samples);
    layout.chunksAfter = std::move(chunks);
    return buildWav(layout);
}

Bytes toneAiff(double root, std::int32_t rate, InstFields inst) {
    Bytes data;
    for (int sample : toneSamples(root, rate, 16)) appendU16BE(data, static_cast<std::uint16_t>(sample));
    AiffLayout layout = aiffLayout("", 1, 16, data);
    layout.sampleRate = rate;
    layout.chunksBefore = {instChunk(inst)};
    return buildAiff(layout);
}

// Converts the file in a folder of its own, one to one, and renders the XI
// instrument on key for rows rows in both engines.
struct Rendered {
    std::vector<double> xmp;
    std::vector<double> openmpt;
    std::string report;
};

Rendered convertAndPlay(const std::string& name, const Bytes& file, std::vector<std::string> arguments,
                        int key, std::uint16_t rows) {
    ScratchDir folder;
    writeFile(folder / name, file);
    arguments.push_back(name);
    Rendered rendered;
    rendered.report = runKrivelanPack(folder.path, arguments).output;
    std::string stem = name.substr(0, name.rfind('.'));
    std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::toupper(c); });
    const std::filesystem::path xi = folder / (stem + ".XI");
    if (!std::filesystem::exists(xi)) throw std::runtime_error("no XI file:\n" + rendered.report);
    writeFile(folder / "PLAY.XM", xmModuleFromXi(readFile(xi), rows, static_cast<std::uint8_t>(key)));
    rendered.xmp = renderModule(XMP, folder / "PLAY.XM");
    rendered.openmpt = renderModule(OPENMPT, folder / "PLAY.XM");
    return rendered;
}

std::uint16_t rowsFor(double playSeconds) {
    return static_cast<std::uint16_t>(std::ceil(playSeconds / XM_SECONDS_PER_ROW)) + 1;
}

double seconds(const std::vector<double>& signal) { return static_cast<double>(signal.size()) / RENDER_RATE; }

// The root is the recording's own pitch: a smpl unity note and fraction,
// an INST base note and detune (which raises the sound as it is played, so
// that a recording 20 cents above A-4 is detuned by -20), a note in a name.
std::vector<Instrument> rootNoted() {
    return {
        {"A440.WAV", toneWav(69, 44100, 16, {smplChunk({.unityNote = 69})}), {"--stored"}, {69, 60, 76, 57}},
        {"C25.WAV", toneWav(60.25, 22050, 8, {smplChunk({.pitchFraction = 0x40000000})}), {"--stored"}, {60, 67, 48}},
        {"LOW.WAV", toneWav(45, 48000, 16, {smplChunk({.unityNote = 45})}), {"--stored"}, {45, 60, 33}},
        {"A4UP.AIFF", toneAiff(57.2, 44100, {.baseNote = 57, .detune = -20}), {"--stored"}, {57, 45, 64}},
        {"Flute_G4.wav", toneWav(67, 44100, 16, {}), {"--note-names"}, {67, 72, 55}},
        {"Flute_G3.wav", toneWav(67, 11025, 16, {}), {"-n", "--c3"}, {67, 79}},
    };
}

TEST(SamplerPlayback, EachKeySoundsAtItsPitch) {
    for (const Instrument& instrument : rootNoted()) {
        for (const int key : instrument.keys) {
            SCOPED_TRACE(testing::Message() << instrument.name << ", MIDI note " << key);
            const Rendered rendered = convertAndPlay(instrument.name, instrument.file, instrument.options, key,
                                                     rowsFor(0.6));
            ASSERT_NE(rendered.report.find("root note"), std::string::npos) << rendered.report;
            const double wanted = pitchOf(key);
            for (const auto& [engine, signal, cents] : {std::tuple{"xmp", &rendered.xmp, XMP_CENTS},
                                                        std::tuple{"openmpt123", &rendered.openmpt, OPENMPT_CENTS}}) {
                ASSERT_GE(seconds(*signal), 0.5) << engine;
                const double played = toneFrequency(*signal, 0.1, 0.5);
                EXPECT_NEAR(centsBetween(played, wanted), 0, cents)
                    << engine << " played " << played << " Hz for " << wanted << " Hz\n" << rendered.report;
            }
        }
    }
}

// 22050 Hz holds exactly 48 frames per cycle of the tone, whose crests
// lie halfway between frames 48 k - 1 and 48 k. The loop holds 20 cycles,
// frames 4800 to 5759: forward it plays on as one unbroken tone; as a
// ping-pong loop too, since the engines turn between frames, playing its
// last frame and then that frame again on the way back (as its first), which
// sounds as a mirror at the crest. The frames behind the loop are silence,
// which would show if they sounded.
TEST(SamplerPlayback, AStoredLoopKeepsSoundingPastTheFile) {
    constexpr std::int32_t RATE = 22050;
    constexpr double FRAMES_PER_CYCLE = 48;
    constexpr std::uint32_t LOOP_START = 4800;
    constexpr std::uint32_t LOOP_END = 5759;  // played
    std::vector<int> samples;
    for (std::uint32_t k = 0; k < LOOP_END + 2000; ++k) {
        const double value = std::cos(2 * std::numbers::pi * (k + 0.5) / FRAMES_PER_CYCLE);
        samples.push_back(k <= LOOP_END ? static_cast<int>(std::lround(TONE_AMPLITUDE_16 * value)) : 0);
    }
    const double firstPass = (LOOP_END + 1.0) / RATE;  // about a quarter of a second
    const auto wav = [&](std::uint32_t type) {
        WavLayout layout;
        layout.sampleRate = RATE;
        layout.data = samples16(samples);
        layout.chunksAfter = {smplChunk({.loops = {{type, LOOP_START, LOOP_END}}})};
        return buildWav(layout);
    };
    // AIFF's markers stand between frames: the loop ends ahead of frame 5760.
    Bytes aiffData;
    for (int sample : samples) appendU16BE(aiffData, static_cast<std::uint16_t>(sample));
    AiffLayout aiff = aiffLayout("", 1, 16, aiffData);
    aiff.sampleRate = RATE;
    aiff.chunksBefore = {markChunk({{1, LOOP_START, ""}, {2, LOOP_END + 1, ""}}),
                         instChunk({.sustain = {2, 1, 2}})};
    const struct {
        const char* kind;
        const char* name;
        Bytes file;
    } files[] = {{"forward", "LOOP.WAV", wav(0)}, {"ping-pong", "LOOP.WAV", wav(1)},
                 {"ping-pong", "LOOP.AIFF", buildAiff(aiff)}};
    for (const auto& [kind, name, file] : files) {
        SCOPED_TRACE(testing::Message() << name << ", " << kind);
        const Rendered rendered = convertAndPlay(name, file, {"--stored"}, 60, rowsFor(1.2));
        ASSERT_NE(rendered.report.find(std::string("stored loop: ") + kind), std::string::npos) << rendered.report;
        for (const auto& [engine, signal] :
             {std::pair{"xmp", &rendered.xmp}, std::pair{"openmpt123", &rendered.openmpt}}) {
            SCOPED_TRACE(engine);
            ASSERT_GE(seconds(*signal), 1.2);
            const double during = rmsLevel(*signal, 0.05, firstPass - 0.02);
            const double after = rmsLevel(*signal, firstPass + 0.1, 1.2);
            ASSERT_GT(during, 0.01);
            EXPECT_GT(after, 0.9 * during);
            // A loop a frame too long or too short would bend the pitch by
            // 1.8 cents over its 960 frames.
            const double before = toneFrequency(*signal, 0.05, firstPass - 0.02);
            const double looped = toneFrequency(*signal, firstPass + 0.1, 1.2);
            EXPECT_NEAR(centsBetween(looped, before), 0, 0.3);
        }
    }
}

}  // namespace
