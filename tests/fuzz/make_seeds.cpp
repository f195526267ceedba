// Writes the fuzzers' seed corpus: small WAV files of the shapes the converter
// meets, and the WAV files it refuses and AIFF files that the preparing
// stage decodes or refuses, files that store loops and root notes, each
// behind the settings byte that both fuzz targets read first.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/aiff_builder.h"
#include "support/wav_builder.h"

namespace {

// A sound that rises from silence and swings, as bytes of any width.
Bytes swinging(std::size_t bytes) {
    Bytes data(bytes);
    for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<std::uint8_t>(i < bytes / 4 ? 0 : (i * 37) % 251);
    return data;
}

void addPreparedSeeds(std::vector<Bytes>& seeds) {
    const auto wav = [&](std::uint16_t tag, std::uint16_t channels, std::uint16_t bits, std::size_t dataBytes) {
        seeds.push_back(buildWav(formatLayout(tag, channels, bits, swinging(dataBytes))));
    };
    wav(1, 2, 24, 600);    // stereo 24-bit
    wav(3, 1, 32, 400);    // float
    wav(3, 3, 64, 480);    // float 64-bit, 3 channels
    wav(6, 1, 8, 300);     // A-law
    wav(7, 2, 8, 300);     // µ-law stereo
    wav(0x11, 1, 4, 256);  // ADPCM
    wav(3, 1, 16, 100);    // float 16-bit
    WavLayout extensible = formatLayout(1, 2, 32, swinging(400));
    extensible.extensible = Extensible{.subFormat = 3};
    seeds.push_back(buildWav(extensible));
    WavLayout ambiguous = formatLayout(1, 2, 24, swinging(400));
    ambiguous.blockAlign = 8;  // 24-bit samples in 32-bit frames
    seeds.push_back(buildWav(ambiguous));
    WavLayout wrongLength = formatLayout(1, 1, 8, swinging(301));
    wrongLength.riffSizeField = 1000;
    seeds.push_back(buildWav(wrongLength));

    const auto aiff = [&](std::string compression, std::uint16_t channels, std::uint16_t sampleSize,
                          std::size_t dataBytes) {
        AiffLayout layout = aiffLayout(std::move(compression), channels, sampleSize, swinging(dataBytes));
        layout.chunksBefore = {{"NAME", Bytes(3, 'n')}};
        seeds.push_back(buildAiff(layout));
    };
    aiff("", 1, 16, 600);
    aiff("", 2, 8, 301);
    aiff("", 1, 24, 600);
    aiff("sowt", 2, 16, 600);
    aiff("in32", 1, 32, 400);
    aiff("fl32", 1, 32, 400);
    aiff("FL64", 2, 64, 480);
    aiff("alaw", 1, 16, 300);
    aiff("ulaw", 3, 16, 300);
    aiff("ima4", 1, 16, 340);
}

// Loops of every kind and root notes, in smpl chunks ahead of the data and
// behind it, in INST and MARK chunks of AIFF and AIFC files.
void addSamplerSeeds(std::vector<Bytes>& seeds) {
    const auto wav = [&](std::uint16_t channels, std::uint16_t bits, SmplFields smpl, bool behind) {
        WavLayout layout = formatLayout(1, channels, bits, swinging(channels * bits / 8u * 200u));
        (behind ? layout.chunksAfter : layout.chunksBefore).push_back(smplChunk(smpl));
        seeds.push_back(buildWav(layout));
    };
    wav(1, 16, {.unityNote = 69, .pitchFraction = 0x80000000, .loops = {{0, 60, 149}}}, true);
    wav(1, 8, {.loops = {{1, 10, 199}, {0, 5, 9}}}, false);
    wav(2, 24, {.unityNote = 40, .loops = {{1, 120, 130}}}, true);
    wav(1, 16, {.loops = {{2, 10, 20}}, .samplerData = {1, 2, 3}}, false);
    wav(1, 16, {.unityNote = 128, .loops = {{0, 150, 250}}, .loopCount = 3}, true);

    const auto aiff = [&](std::string compression, std::uint16_t playMode, std::int8_t detune) {
        AiffLayout layout = aiffLayout(std::move(compression), 1, 16, swinging(400));
        layout.chunksBefore = {markChunk({{1, 40, "begin"}, {2, 180, ""}}),
                               instChunk({.baseNote = 57, .detune = detune, .sustain = {playMode, 1, 2}})};
        seeds.push_back(buildAiff(layout));
    };
    aiff("", 1, -20);
    aiff("", 2, 30);
    aiff("sowt", 2, 0);
    aiff("", 3, 50);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    std::vector<Bytes> seeds;
    std::vector<int> rising;
    for (int i = 0; i < 300; ++i) rising.push_back(i < 100 ? 128 : 128 + (i - 100) / 2);
    seeds.push_back(wav8(rising));
    std::vector<int> tone;
    for (int i = 0; i < 300; ++i) tone.push_back(i < 50 ? -1 : ((i / 7) % 2 ? 9000 : -9000));
    seeds.push_back(wav16(tone));
    seeds.push_back(wav8({200, 10, 60, 200, 90, 201}));    // prepared loop
    seeds.push_back(wav16({5000, 100, -3000, 5000, 7}));   // prepared loop
    WavLayout padded;
    padded.chunksBefore.push_back({"LIST", Bytes(5, 'a')});
    padded.data = samples16({1, 2, 3000, 4});
    seeds.push_back(buildWav(padded));
    padded.padOddChunks = false;
    seeds.push_back(buildWav(padded));
    WavLayout odd;
    odd.fmtSize = 18;
    odd.data = Bytes{1, 2, 3};
    odd.dataSizeField = 1000;
    seeds.push_back(buildWav(odd));
    WavLayout stereo;
    stereo.channels = 2;
    stereo.data = samples16({1, 2});
    seeds.push_back(buildWav(stereo));
    addPreparedSeeds(seeds);
    addSamplerSeeds(seeds);
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        for (std::uint8_t settings : {std::uint8_t{5}, std::uint8_t{0xFF}}) {
            Bytes seed(1 + seeds[i].size(), settings);
            std::copy(seeds[i].begin(), seeds[i].end(), seed.begin() + 1);
            writeFile(folder + "/seed-" + std::to_string(i) + "-" + std::to_string(settings), seed);
        }
    }
    return 0;
}
