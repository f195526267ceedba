// Writes one large mono WAV file for the benchmark, streamed in pieces so that
// the generator itself needs little memory.
//   make_bench_wav FILE BITS MEBIBYTES tone|late
// tone: a 440 Hz tone after a short silence (the ordinary case).
// late: every sample just above silence and on one side of it, the level
//       reached only by the very last sample (the trim's worst case).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void putLittleEndian(std::FILE* out, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), out);
}

int sampleValue(bool late, int bits, std::uint64_t index, std::uint64_t count) {
    const bool last = index + 1 == count;
    if (late) {
        if (bits == 8) return last ? 250 : 130;
        return last ? 30000 : 100;
    }
    if (index < 4410) return bits == 8 ? 128 : 0;
    const double value = std::sin(2 * 3.14159265358979323846 * 440.0 * static_cast<double>(index) / 44100.0);
    return bits == 8 ? 128 + static_cast<int>(std::lround(100 * value)) : static_cast<int>(std::lround(20000 * value));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: make_bench_wav FILE BITS MEBIBYTES tone|late\n");
        return 2;
    }
    const int bits = std::atoi(argv[2]);
    const std::uint64_t dataBytes = std::strtoull(argv[3], nullptr, 10) << 20;
    const bool late = std::string(argv[4]) == "late";
    const int bytesPerSample = bits / 8;
    const std::uint64_t count = dataBytes / static_cast<std::uint64_t>(bytesPerSample);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) return 1;
    std::fputs("RIFF", out);
    putLittleEndian(out, static_cast<std::uint32_t>(36 + dataBytes), 4);
    std::fputs("WAVEfmt ", out);
    putLittleEndian(out, 16, 4);
    putLittleEndian(out, 1, 2);
    putLittleEndian(out, 1, 2);
    putLittleEndian(out, 44100, 4);
    putLittleEndian(out, static_cast<std::uint32_t>(44100 * bytesPerSample), 4);
    putLittleEndian(out, static_cast<std::uint32_t>(bytesPerSample), 2);
    putLittleEndian(out, static_cast<std::uint32_t>(bits), 2);
    std::fputs("data", out);
    putLittleEndian(out, static_cast<std::uint32_t>(dataBytes), 4);
    for (std::uint64_t i = 0; i < count; ++i) {
        putLittleEndian(out, static_cast<std::uint32_t>(sampleValue(late, bits, i, count)), bytesPerSample);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
