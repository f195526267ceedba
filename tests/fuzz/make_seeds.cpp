// Writes the fuzzer's seed corpus: small WAV files of the shapes the converter
// meets, each behind the settings byte that the fuzz target reads first.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/wav_builder.h"

// Builds eight small WAV images in memory, then writes each twice into the folder named by the
// sole argument, once per settings byte, which makes sixteen files.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    std::vector<Bytes> seeds;
    std::vector<int> rising;
    // The ramp ends at 128 + 199 / 2 = 227, still within an unsigned byte.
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
    // Same layout again: the LIST chunk's odd length of 5 is what makes this flag matter.
    padded.padOddChunks = false;
    seeds.push_back(buildWav(padded));
    WavLayout odd;
    odd.fmtSize = 18;
    odd.data = Bytes{1, 2, 3};
    // The header announces 1000 data bytes where three are given.
    odd.dataSizeField = 1000;
    seeds.push_back(buildWav(odd));
    WavLayout stereo;
    stereo.channels = 2;
    stereo.data = samples16({1, 2});
    seeds.push_back(buildWav(stereo));
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        // In the target, 5 means 5 percent; 0xFF turns idiot mode on, with 255 % 101 = 53 as
        // level.
        for (std::uint8_t settings : {std::uint8_t{5}, std::uint8_t{0xFF}}) {
            // Every byte starts as the settings value; the copy from index 1 leaves only the
            // first.
            Bytes seed(1 + seeds[i].size(), settings);
            std::copy(seeds[i].begin(), seeds[i].end(), seed.begin() + 1);
            writeFile(folder + "/seed-" + std::to_string(i) + "-" + std::to_string(settings), seed);
        }
    }
    return 0;
}
