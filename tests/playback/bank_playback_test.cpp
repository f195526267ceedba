// A bank of 30 converted instruments (8-bit and 16-bit, at several rates,
// one of them a prepared loop) in two real tracker engines: both load it
// with every instrument in its place under its WAV file's name, and an
// instrument played from the bank sounds as its XI file does on its own,
// as loud as in a module of FastTracker 2's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "playback/render.h"
#include "playback/tone_wav.h"
#include "playback/xm_module.h"
#include "support/converter_run.h"
#include "support/scratch_dir.h"
#include "support/xm_reader.h"

namespace {

constexpr int INSTRUMENTS = 30;
constexpr int LOOPED = 7;  // the prepared loop among them
constexpr std::int32_t RATES[] = {8000, 11025, 22050, 44100, 48000};

std::string wavName(int k) {
    const std::string number = std::to_string(101 + k).substr(1);
    if (k == LOOPED) return "T" + number + "-LOOP.WAV";
    return "T" + number + "-" + std::to_string(k % 2 == 0 ? 8 : 16) + "BIT-" + std::to_string(RATES[k % 5]) + ".WAV";
}

std::string xiName(int k) { return wavName(k).substr(0, wavName(k).size() - 4) + ".XI"; }

// 22050 Hz holds 50 frames per cycle of 441 Hz: 150 cycles and one frame
// that repeats the first, from the crest, make a prepared loop.
Bytes instrumentWav(int k) {
    if (k == LOOPED) return sineWav(441, 22050, 16, 150 * 50 + 1, 0.25);
    const std::int32_t rate = RATES[k % 5];
    return sineWav(220 + 20 * k, rate, k % 2 == 0 ? 8 : 16, static_cast<std::size_t>(rate) / 3, 0);
}

// The bank's folder, made once for all the tests: the WAV files, their XI
// files and BANK.XM.
class BankInEngines : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new ScratchDir;
        for (int k = 0; k < INSTRUMENTS; ++k) writeFile(*folder / wavName(k), instrumentWav(k));
        const RunResult conversion = runKrivelan(folder->path, {"*.WAV"});
        ASSERT_NE(conversion.output.find("loop \"detected\""), std::string::npos) << conversion.output;
        const RunResult bank = runKrivelanBank(folder->path, {"BANK.XM", "*.XI"});
        ASSERT_EQ(bank.exitStatus, 0) << bank.output;
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    static ScratchDir* folder;
};
ScratchDir* BankInEngines::folder = nullptr;

std::vector<std::string> expectedNames() {
    std::vector<std::string> names;
    for (int k = 0; k < INSTRUMENTS; ++k) names.push_back(wavName(k));
    return names;
}

std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(" \r") + 1);
    return text;
}

// xmp's list: "Instruments  : N", then a heading and one row per
// instrument, its number in hexadecimal and its name in 32 columns.
std::vector<std::string> xmpInstrumentNames(const std::string& info, int& count) {
    std::istringstream lines(info);
    std::vector<std::string> names;
    bool listing = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Instruments  : ", 0) == 0) count = std::stoi(line.substr(15));
        if (listing && line.size() > 3 && std::isxdigit(static_cast<unsigned char>(line[0])) && line[2] == ' ')
            names.push_back(trimmed(line.substr(3, 32)));
        if (line == "Instruments:") listing = true;
    }
    return names;
}

// openmpt123's "Instruments: N", and the names in place of a song message.
std::vector<std::string> openmptInstrumentNames(const std::string& info, int& count) {
    std::istringstream lines(info);
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Instruments: ", 0) == 0) count = std::stoi(line.substr(13));
        if (line.rfind("Message....: ", 0) == 0 || line.rfind("           : ", 0) == 0)
            names.push_back(trimmed(line.substr(13)));
    }
    return names;
}

TEST_F(BankInEngines, BothLoadEveryInstrumentUnderItsName) {
    int xmpCount = 0;
    const std::string xmpInfo = moduleInfo(XMP, *folder / "BANK.XM");
    EXPECT_EQ(xmpInstrumentNames(xmpInfo, xmpCount), expectedNames()) << xmpInfo;
    EXPECT_EQ(xmpCount, INSTRUMENTS) << xmpInfo;
    int openmptCount = 0;
    const std::string openmptInfo = moduleInfo(OPENMPT, *folder / "BANK.XM");
    EXPECT_EQ(openmptInstrumentNames(openmptInfo, openmptCount), expectedNames()) << openmptInfo;
    EXPECT_EQ(openmptCount, INSTRUMENTS) << openmptInfo;
}

// The bank with its empty pattern replaced by one that plays instrument k
// (from 1) on C-5, as long as the XI file on its own plays.
Bytes bankPlaying(const Bytes& bank, std::uint8_t instrument, std::uint16_t rows) {
    const XmModule module = readXmModule(bank);
    const XmPattern& pattern = module.patterns.at(0);
    Bytes played(bank.begin(), bank.begin() + static_cast<std::ptrdiff_t>(pattern.start));
    const Bytes playing = xmPatternPlaying(instrument, rows, module.channels);
    played.insert(played.end(), playing.begin(), playing.end());
    played.insert(played.end(), bank.begin() + static_cast<std::ptrdiff_t>(pattern.end), bank.end());
    return played;
}

double largestDifference(const std::vector<double>& a, const std::vector<double>& b) {
    double largest = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

TEST_F(BankInEngines, InstrumentFromTheBankSoundsAsItsXiFileAlone) {
    constexpr std::uint16_t ROWS = 8;  // about a second
    const Bytes bank = readFile(*folder / "BANK.XM");
    for (int k : {0, 1, LOOPED, INSTRUMENTS - 1}) {
        SCOPED_TRACE(wavName(k));
        const std::filesystem::path fromBank = *folder / ("bank-" + std::to_string(k) + ".xm");
        const std::filesystem::path alone = *folder / ("alone-" + std::to_string(k) + ".xm");
        writeFile(fromBank, bankPlaying(bank, static_cast<std::uint8_t>(k + 1), ROWS));
        writeFile(alone, xmModuleFromXi(readFile(*folder / xiName(k)), ROWS));
        for (const Engine* engine : {&XMP, &OPENMPT}) {
            SCOPED_TRACE(engine->program);
            const std::vector<double> bankSound = renderModule(*engine, fromBank);
            const std::vector<double> aloneSound = renderModule(*engine, alone);
            ASSERT_EQ(bankSound.size(), aloneSound.size());
            const double aloneLevel = rmsLevel(aloneSound, 0.05, 0.3);
            EXPECT_GT(aloneLevel, 0.01) << "the instrument sounds";
            // libopenmpt's mix levels differ by 3 dB with the tracker field.
            EXPECT_NEAR(20 * std::log10(rmsLevel(bankSound, 0.05, 0.3) / aloneLevel), 0, 0.1) << "dB";
            EXPECT_LE(largestDifference(bankSound, aloneSound), 1e-9);
        }
    }
}

}  // namespace
