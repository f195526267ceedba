// Writes a handful of small example files into a folder, to show what the
// converter does with each kind: a recording with leading silence, a sample
// prepared as a loop, one that stays too quiet, a stereo file (which only
// krivelan-pack converts) and a text file.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "support/wav_builder.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// Plain PCM files as wave editors write them: no pad byte behind odd data.
Bytes wavFile(std::int32_t rate, std::uint16_t bits, std::uint16_t channels, const Bytes& data) {
    WavLayout layout;
    layout.sampleRate = rate;
    layout.bitsPerSample = bits;
    layout.channels = channels;
    layout.data = data;
    layout.padOddChunks = false;
    return buildWav(layout);
}

// A decaying tone after a stretch of silence, as 16-bit words.
Bytes pluckedTone(int rate, double frequency, double silenceSeconds, double toneSeconds) {
    Bytes data;
    const int silence = static_cast<int>(rate * silenceSeconds);
    const int tone = static_cast<int>(rate * toneSeconds);
    for (int i = 0; i < silence; ++i) appendU16(data, 0);
    for (int i = 0; i < tone; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double value = 20000.0 * std::exp(-3.0 * t) * std::sin(2 * PI * frequency * t + 0.3);
        appendU16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value))));
    }
    return data;
}

// Whole periods of a cosine plus two frames, so that the second-to-last frame
// equals the first: what a wave editor leaves after a crossfade loop.
Bytes loopedTone8(int period, int periods) {
    Bytes data;
    const int length = period * periods + 2;
    for (int i = 0; i < length; ++i) {
        data.push_back(static_cast<std::uint8_t>(128 + std::lround(90 * std::cos(2 * PI * i / period))));
    }
    return data;
}

Bytes quietNoise8(int length) {
    Bytes data;
    std::uint32_t state = 12345;
    for (int i = 0; i < length; ++i) {
        state = state * 1103515245u + 12345u;
        data.push_back(static_cast<std::uint8_t>(128 + static_cast<int>((state >> 16) % 5) - 2));
    }
    return data;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: krivelan_examples FOLDER\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    const Bytes stereo = pluckedTone(44100, 330.0, 0.0, 0.1);
    const Bytes notes = {'n', 'o', 't', ' ', 'a', ' ', 'W', 'A', 'V', '\n'};
    try {
        writeFile(folder + "piano.wav", wavFile(44100, 16, 1, pluckedTone(44100, 440.0, 0.2, 1.0)));
        writeFile(folder + "organ-loop.wav", wavFile(22050, 8, 1, loopedTone8(100, 50)));
        writeFile(folder + "quiet.wav", wavFile(11025, 8, 1, quietNoise8(11025)));
        writeFile(folder + "stereo.wav", wavFile(44100, 16, 2, stereo));
        writeFile(folder + "notes.txt", notes);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "krivelan_examples: %s\n", error.what());
        return 1;
    }
    return 0;
}
