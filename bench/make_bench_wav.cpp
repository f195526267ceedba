// Writes one large mono WAV file for the benchmark, streamed in pieces so that
// the generator itself needs little memory.
//   make_bench_wav FILE BITS SIZE tone|late
// SIZE: the sample data in MiB, or in bytes with a B behind the number
//       (4052B makes a file of 4096 bytes).
// tone: a 440 Hz tone after a short silence (the ordinary case), the silence
//       an eighth of the samples at most, so that a small file converts too.
// late: every sample just above silence and on one side of it, the level
//       reached only by the very last sample (the trim's worst case).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/wav_builder.h"

namespace {

// Samples per piece written: the generator holds no more than one piece.
constexpr std::uint64_t PIECE_SAMPLES = 1 << 16;

int sampleValue(bool late, int bits, std::uint64_t index, std::uint64_t count) {
    const bool last = index + 1 == count;
    if (late) {
        if (bits == 8) return last ? 250 : 130;
        return last ? 30000 : 100;
    }
    if (index < std::min<std::uint64_t>(4410, count / 8)) return bits == 8 ? 128 : 0;
    const double value = std::sin(2 * 3.14159265358979323846 * 440.0 * static_cast<double>(index) / 44100.0);
    return bits == 8 ? 128 + static_cast<int>(std::lround(100 * value)) : static_cast<int>(std::lround(20000 * value));
}

// SIZE as the number of data bytes it stands for.
std::uint64_t dataBytesOf(const std::string& size) {
    const std::uint64_t number = std::strtoull(size.c_str(), nullptr, 10);
    return !size.empty() && size.back() == 'B' ? number : number << 20;
}

bool put(std::FILE* out, const Bytes& bytes) { return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size(); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: make_bench_wav FILE BITS SIZE tone|late\n");
        return 2;
    }
    const int bits = std::atoi(argv[2]);
    const std::uint64_t dataBytes = dataBytesOf(argv[3]);
    const bool late = std::string(argv[4]) == "late";
    const std::uint64_t count = dataBytes / static_cast<std::uint64_t>(bits / 8);
    WavLayout layout;
    layout.bitsPerSample = static_cast<std::uint16_t>(bits);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) return 1;
    bool written = put(out, wavHeader(layout, dataBytes));
    std::vector<int> values;
    for (std::uint64_t first = 0; written && first < count; first += PIECE_SAMPLES) {
        values.clear();
        for (std::uint64_t i = first; i < std::min(count, first + PIECE_SAMPLES); ++i) {
            values.push_back(sampleValue(late, bits, i, count));
        }
        written = put(out, bits == 8 ? samples8(values) : samples16(values));
    }
    return std::fclose(out) == 0 && written ? 0 : 1;
}
