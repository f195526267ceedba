// Writes a handful of small example files into a folder, to show what the
// converter does with each kind: a recording with leading silence, a sample
// prepared as a loop, one that stays too quiet, a stereo file and a text file.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr double PI = 3.14159265358979323846;

void appendLittleEndian(Bytes& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

Bytes wavFile(int rate, int bits, int channels, const Bytes& data) {
    Bytes bytes = {'R', 'I', 'F', 'F'};
    appendLittleEndian(bytes, static_cast<std::uint32_t>(36 + data.size()), 4);
    for (char c : std::string("WAVEfmt ")) bytes.push_back(static_cast<std::uint8_t>(c));
    const int align = channels * bits / 8;
    appendLittleEndian(bytes, 16, 4);
    appendLittleEndian(bytes, 1, 2);
    appendLittleEndian(bytes, static_cast<std::uint32_t>(channels), 2);
    appendLittleEndian(bytes, static_cast<std::uint32_t>(rate), 4);
    appendLittleEndian(bytes, static_cast<std::uint32_t>(rate * align), 4);
    appendLittleEndian(bytes, static_cast<std::uint32_t>(align), 2);
    appendLittleEndian(bytes, static_cast<std::uint32_t>(bits), 2);
    for (char c : std::string("data")) bytes.push_back(static_cast<std::uint8_t>(c));
    appendLittleEndian(bytes, static_cast<std::uint32_t>(data.size()), 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// A decaying tone after a stretch of silence, as 16-bit words.
Bytes pluckedTone(int rate, double frequency, double silenceSeconds, double toneSeconds) {
    Bytes data;
    const int silence = static_cast<int>(rate * silenceSeconds);
    const int tone = static_cast<int>(rate * toneSeconds);
    for (int i = 0; i < silence; ++i) appendLittleEndian(data, 0, 2);
    for (int i = 0; i < tone; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double value = 20000.0 * std::exp(-3.0 * t) * std::sin(2 * PI * frequency * t + 0.3);
        appendLittleEndian(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value))), 2);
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

bool save(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: krivelan_examples FOLDER\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    Bytes stereo = pluckedTone(44100, 330.0, 0.0, 0.1);
    Bytes notes = {'n', 'o', 't', ' ', 'a', ' ', 'W', 'A', 'V', '\n'};
    const bool ok = save(folder + "piano.wav", wavFile(44100, 16, 1, pluckedTone(44100, 440.0, 0.2, 1.0))) &&
                    save(folder + "organ-loop.wav", wavFile(22050, 8, 1, loopedTone8(100, 50))) &&
                    save(folder + "quiet.wav", wavFile(11025, 8, 1, quietNoise8(11025))) &&
                    save(folder + "stereo.wav", wavFile(44100, 16, 2, stereo)) &&
                    save(folder + "notes.txt", notes);
    return ok ? 0 : 1;
}
