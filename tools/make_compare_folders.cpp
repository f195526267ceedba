// Writes many small folders of varied files for tools/compare-builds, which
// runs two builds of the converter on each and compares what they print and
// write. The same seed always gives the same folders.
//
//   make_compare_folders ROOT COUNT [SEED]
//
// ROOT/N is a folder (N from 1 to COUNT, four digits); ROOT/N.args holds the
// arguments to run the converter with there, each followed by a NUL byte;
// ROOT/N.screen the terminal's size, "COLUMNS ROWS".
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/wav_builder.h"

namespace fs = std::filesystem;

namespace {

constexpr double PI = 3.14159265358979323846;

// A small generator of its own, so that a seed means the same folders with
// every standard library.
struct Random {
    std::uint64_t state;

    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return n > 0 ? static_cast<int>(next() % static_cast<std::uint64_t>(n)) : 0; }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T>
    T pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
    }
};

int bitsOf(Random& random) { return random.chance(50) ? 16 : 8; }

// Silence in a width: 128 for 8-bit data; 0 or the 16-bit centre -1.
int silenceOf(int bits, Random& random) { return bits == 8 ? 128 : (random.chance(50) ? 0 : -1); }

int clampTo(int bits, long value) {
    const long low = bits == 8 ? 0 : -32768;
    const long high = bits == 8 ? 255 : 32767;
    return static_cast<int>(value < low ? low : (value > high ? high : value));
}

// A sine of amplitude (in the width's scale) about centre.
int sineAt(int bits, int centre, int amplitude, int period, int i) {
    return clampTo(bits, centre + std::lround(amplitude * std::sin(2 * PI * i / period)));
}

Bytes samplesIn(int bits, const std::vector<int>& values) { return bits == 8 ? samples8(values) : samples16(values); }

Bytes monoWav(int bits, const std::vector<int>& values, std::int32_t rate, Random& random) {
    WavLayout layout;
    layout.bitsPerSample = static_cast<std::uint16_t>(bits);
    layout.sampleRate = rate;
    layout.data = samplesIn(bits, values);
    layout.padOddChunks = random.chance(70);
    return buildWav(layout);
}

std::int32_t ordinaryRate(Random& random) { return random.pick<std::int32_t>({8000, 11025, 22050, 44100, 48000}); }

int fullScale(int bits) { return bits == 8 ? 127 : 32767; }

// Silence, then a tone: the ordinary recording.
std::vector<int> toneAfterSilence(int bits, Random& random, int length) {
    const int silence = silenceOf(bits, random);
    const int lead = random.below(length);
    const int amplitude = fullScale(bits) * random.between(1, 100) / 100;
    const int period = random.between(2, 400);
    std::vector<int> values;
    for (int i = 0; i < length; ++i) values.push_back(i < lead ? silence : sineAt(bits, silence, amplitude, period, i));
    return values;
}

// Whole periods of a cosine and two frames more, the second-to-last equal
// to the first, sometimes nudged off the loop's limits.
std::vector<int> preparedLoop(int bits, Random& random) {
    const int centre = bits == 8 ? 128 : 0;
    const int period = random.between(4, 300);
    const int amplitude = fullScale(bits) * random.between(3, 100) / 100;
    const int length = period * random.between(1, 40) + 2;
    std::vector<int> values;
    for (int i = 0; i < length; ++i) values.push_back(sineAt(bits, centre, amplitude, period, i + period / 4));
    if (random.chance(30)) values[values.size() - 2] += random.between(-fullScale(bits) / 8, fullScale(bits) / 8);
    values[values.size() - 2] = clampTo(bits, values[values.size() - 2]);
    return values;
}

// Noise below a level of a few percent: the "max amp" case.
std::vector<int> quietNoise(int bits, Random& random, int length) {
    const int centre = silenceOf(bits, random);
    const int reach = std::max(1, fullScale(bits) * random.between(0, 12) / 100);
    std::vector<int> values;
    for (int i = 0; i < length; ++i) values.push_back(clampTo(bits, centre + random.between(-reach, reach)));
    return values;
}

// All on one side of silence, loud: a DC offset that leaves no zero crossing.
std::vector<int> offsetSignal(int bits, Random& random, int length) {
    const int centre = bits == 8 ? random.between(150, 220) : random.between(3000, 25000);
    const int wobble = bits == 8 ? 20 : 2500;
    std::vector<int> values;
    for (int i = 0; i < length; ++i) values.push_back(clampTo(bits, centre + random.between(-wobble, wobble)));
    if (!values.empty() && random.chance(30)) values[0] = silenceOf(bits, random);
    return values;
}

int shortLength(Random& random) { return random.chance(10) ? random.between(0, 4) : random.between(5, 6000); }

Bytes ordinaryWav(Random& random) {
    const int bits = bitsOf(random);
    return monoWav(bits, toneAfterSilence(bits, random, shortLength(random)), ordinaryRate(random), random);
}

Bytes loopWav(Random& random) {
    const int bits = bitsOf(random);
    return monoWav(bits, preparedLoop(bits, random), ordinaryRate(random), random);
}

Bytes quietWav(Random& random) {
    const int bits = bitsOf(random);
    return monoWav(bits, quietNoise(bits, random, shortLength(random)), ordinaryRate(random), random);
}

Bytes offsetWav(Random& random) {
    const int bits = bitsOf(random);
    return monoWav(bits, offsetSignal(bits, random, shortLength(random)), ordinaryRate(random), random);
}

// Several blocks of the trim's buffer, the trigger anywhere in them.
Bytes longWav(Random& random) {
    const int bits = bitsOf(random);
    return monoWav(bits, toneAfterSilence(bits, random, random.between(19990, 70000)), ordinaryRate(random), random);
}

// Rates from none to far beyond any recorder's.
Bytes oddRateWav(Random& random) {
    const int bits = bitsOf(random);
    const std::int32_t rate = random.pick<std::int32_t>({0, -1, 1, 999, 8363, 96000, 192000, 1000000, 0x7FFFFFFF});
    return monoWav(bits, toneAfterSilence(bits, random, shortLength(random)), rate, random);
}

// Stereo, other widths, compressed and extensible formats.
Bytes unsupportedWav(Random& random) {
    WavLayout layout;
    layout.formatTag = random.pick<std::uint16_t>({1, 1, 2, 3, 6, 7, 0xFFFE});
    layout.channels = random.pick<std::uint16_t>({1, 1, 2, 2, 6, 0});
    layout.bitsPerSample = random.pick<std::uint16_t>({4, 8, 12, 16, 16, 24, 32});
    layout.sampleRate = ordinaryRate(random);
    layout.data = Bytes(static_cast<std::size_t>(random.between(0, 3000)), 0x40);
    return buildWav(layout);
}

// A RIFF size that does not match the file's length.
Bytes wrongSizeWav(Random& random) {
    Bytes bytes = ordinaryWav(random);
    switch (random.below(4)) {
        case 0: bytes.push_back(0); break;
        case 1: bytes.erase(bytes.end() - random.between(1, 8), bytes.end()); break;
        case 2: bytes[4] = static_cast<std::uint8_t>(bytes[4] + 8); break;
        default: bytes[4] = static_cast<std::uint8_t>(bytes[4] + 1); break;
    }
    return bytes;
}

// Chunks ahead of the data, pad bytes or none, longer format chunks,
// data sizes beyond the file, block alignments that do not fit.
Bytes unusualLayoutWav(Random& random) {
    const int bits = bitsOf(random);
    WavLayout layout;
    layout.bitsPerSample = static_cast<std::uint16_t>(bits);
    layout.data = samplesIn(bits, toneAfterSilence(bits, random, shortLength(random)));
    layout.padOddChunks = random.chance(50);
    if (random.chance(50)) layout.fmtSize = random.pick<std::uint32_t>({14, 17, 18, 40});
    for (int i = random.below(4); i > 0; --i) {
        layout.chunksBefore.push_back({random.pick<std::string>({"LIST", "JUNK", "fact", "DATA", "cue "}),
                                       Bytes(static_cast<std::size_t>(random.between(0, 41)), 0x20)});
    }
    if (random.chance(20)) layout.chunksAfter.push_back({"LIST", Bytes(9, 1)});
    if (random.chance(20)) layout.dataSizeField = random.pick<std::uint32_t>({0, 1, 1000000, 0xFFFFFFFF});
    if (random.chance(20)) layout.blockAlign = random.pick<std::uint16_t>({0, 3, 4, 7});
    return buildWav(layout);
}

// The RIFF header and format chunk with no data chunk behind them.
Bytes noDataWav(Random& random) {
    WavLayout layout;
    layout.chunksBefore = {{"LIST", Bytes(static_cast<std::size_t>(random.between(0, 30)), 0)}};
    Bytes bytes = buildWav(layout);
    bytes.erase(bytes.end() - 8, bytes.end());  // the data chunk's header
    bytes[4] = static_cast<std::uint8_t>(bytes.size() - 8);
    bytes[5] = 0;
    return bytes;
}

// A WAV file with a few bytes of its headers replaced.
Bytes damagedWav(Random& random) {
    Bytes bytes = ordinaryWav(random);
    for (int i = random.between(1, 4); i > 0; --i) {
        const int at = random.below(std::min<int>(60, static_cast<int>(bytes.size())));
        bytes[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(random.below(256));
    }
    return bytes;
}

// Files that are no RIFF WAVE files at all.
Bytes otherFile(Random& random) {
    switch (random.below(5)) {
        case 0: return {'n', 'o', 't', ' ', 'a', ' ', 'W', 'A', 'V', '\n'};
        case 1: return {};
        case 2: {
            Bytes bytes = ordinaryWav(random);
            const std::string form = "AVI ";
            std::copy(form.begin(), form.end(), bytes.begin() + 8);
            return bytes;
        }
        case 3: {
            Bytes bytes;
            appendText(bytes, "Extended Instrument: ");
            bytes.resize(400, 0);
            return bytes;
        }
        default: {
            Bytes bytes(static_cast<std::size_t>(random.between(1, 100)));
            for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random.below(256));
            return bytes;
        }
    }
}

using Maker = Bytes (*)(Random&);

const std::vector<Maker> MAKERS = {ordinaryWav, ordinaryWav, ordinaryWav, loopWav,        quietWav,
                                   offsetWav,   longWav,     oddRateWav,  unsupportedWav, wrongSizeWav,
                                   unusualLayoutWav, noDataWav, damagedWav, otherFile};

std::string upcased(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The XI file's name the converter gives a file of that name.
std::string xiNameOf(const std::string& name) {
    const std::string shown = upcased(name);
    const std::size_t dot = shown.rfind('.');
    return (dot == std::string::npos || dot == 0 ? shown : shown.substr(0, dot)) + ".XI";
}

std::string fileName(Random& random) {
    static const std::vector<std::string> stems = {
        "piano", "PIANO", "Kick", "snare-01", "organ-loop", "a", "x", "S009", "S010", "my sample",
        "MY_LONG_SAMPLE_NAME", "é", "ÄÖÜÄÖÜÄÖÜÄÖÜ", "日本", "🎹😀", "A\x1b[2J\r", "tab\there", "new\nline",
        "\xff\xfe\xfd", ".hidden", "KICK.01", "ABCDEFGHIJKL", "名前の長いサンプルファイル", "bell~1"};
    static const std::vector<std::string> extensions = {".wav", ".wav", ".WAV", ".Wav", "", ".txt",
                                                        ".wave", ".xi", ".wav.bak", ".", ".AIFFX"};
    std::string name = random.pick(stems);
    if (random.chance(30)) name += std::to_string(random.below(100));
    if (random.chance(2)) name = std::string(static_cast<std::size_t>(random.between(200, 240)), 'N');
    return name + random.pick(extensions);
}

// What a folder holds besides its files: an XI file an earlier run left, a
// folder where an XI file should go, a link.
void addSurroundings(Random& random, const fs::path& folder, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const fs::path xi = folder / xiNameOf(name);
        if (fs::exists(xi)) continue;
        if (random.chance(8)) {
            writeFile(xi, {'o', 'l', 'd'});
        } else if (random.chance(3)) {
            fs::create_directory(xi);
        }
    }
    if (!names.empty() && random.chance(8)) {
        fs::create_symlink(random.pick(names), folder / "LINKED.WAV");
    }
    if (random.chance(4)) fs::create_symlink("missing.wav", folder / "DANGLING.WAV");
}

std::vector<std::string> fillFolder(Random& random, const fs::path& folder) {
    fs::create_directories(folder);
    std::set<std::string> taken;
    std::vector<std::string> names;
    for (int i = random.between(1, 14); i > 0; --i) {
        const std::string name = fileName(random);
        if (!taken.insert(name).second || taken.count(xiNameOf(name)) > 0) continue;
        writeFile(folder / name, random.pick(MAKERS)(random));
        names.push_back(name);
    }
    addSurroundings(random, folder, names);
    return names;
}

std::string percentArgument(Random& random) {
    static const std::vector<std::string> ordinary = {"0", "5", "100", "-1", "1", "20", "50", "99", "$14", "+5"};
    static const std::vector<std::string> odd = {"101", "-2", "abc", "$FF", " 5", "5%", "", "0x10",
                                                 "1e1", "-0", "-1.0", "65541", "4294967301", "$", "05"};
    return random.chance(85) ? random.pick(ordinary) : random.pick(odd);
}

std::string patternArgument(Random& random, const std::vector<std::string>& names, bool hasSubfolder) {
    static const std::vector<std::string> patterns = {"*.wav", "*.WAV", "*", "?*.W?V", "nothing*.here", "*.xi",
                                                      "ABCDEFGHIJKLMNOP*.WAV", "日本*.*", "", ".*", "*.", "P*"};
    if (hasSubfolder && random.chance(60)) return random.pick<std::string>({"sub/*.*", "sub/*.wav", "sub/"});
    if (!names.empty() && random.chance(15)) {
        const std::string name = random.pick(names);
        return random.chance(50) ? name : upcased(name);
    }
    return random.chance(70) ? "*.*" : random.pick(patterns);
}

std::vector<std::string> argumentsFor(Random& random, const std::vector<std::string>& names, bool hasSubfolder) {
    if (random.chance(6)) {
        return random.pick<std::vector<std::string>>({{}, {"/?"}, {"/?", "5"}, {"a", "b", "c"}, {"-?"}, {"/h"}});
    }
    std::vector<std::string> arguments = {patternArgument(random, names, hasSubfolder)};
    if (random.chance(65)) arguments.push_back(percentArgument(random));
    return arguments;
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

void makeFolder(const fs::path& root, int number, std::uint64_t seed) {
    Random random{seed * 1000003u + static_cast<std::uint64_t>(number)};
    char label[16];
    std::snprintf(label, sizeof label, "%04d", number);
    const fs::path folder = root / label;
    const std::vector<std::string> names = fillFolder(random, folder);
    const bool hasSubfolder = random.chance(10);
    if (hasSubfolder) fillFolder(random, folder / "sub");
    std::string arguments;
    for (const std::string& argument : argumentsFor(random, names, hasSubfolder)) arguments += argument + '\0';
    writeText(root / (std::string(label) + ".args"), arguments);
    const std::vector<std::string> screens = {"80 25", "80 25", "80 25", "80 25", "40 12",
                                              "132 43", "20 6", "81 3", "12 4", "200 60"};
    writeText(root / (std::string(label) + ".screen"), random.pick(screens) + "\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: make_compare_folders ROOT COUNT [SEED]\n");
        return 2;
    }
    const int count = std::atoi(argv[2]);
    const std::uint64_t seed = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 1;
    try {
        for (int number = 1; number <= count; ++number) makeFolder(argv[1], number, seed);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_compare_folders: %s\n", error.what());
        return 1;
    }
    return 0;
}
