// Modules written by the bank's stage into a scratch folder and read back
// with the tests' own reader of the XM layout: every instrument must equal
// its XI file field for field and byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bank/xm_writer.h"
#include "support/in_scratch_folder.h"
#include "support/xm_reader.h"
#include "xi/instrument_fixture.h"

namespace {

class BankWriter : public InScratchFolder {
protected:
    // Writes the files as XI files and then a module of them, as krivelan-bank does.
    bool writeModule(const std::vector<Bytes>& files, const std::string& name = "BANK.XM") {
        EXPECT_TRUE(bank::beginModule(output, name, files.size()));
        for (std::size_t k = 0; k < files.size(); ++k) {
            const std::string xiName = "I" + std::to_string(k) + ".XI";
            writeFile(xiName, files[k]);
            if (!appendFile(xiName)) return false;
        }
        return platform::commitOutput(output, {});
    }

    bool appendFile(const std::string& xiName, const std::function<void()>& beforeCopy = [] {}) {
        platform::InputFile input;
        EXPECT_TRUE(platform::openInput(input, "", xiName));
        bank::XiInput xi;
        bank::readXiInput(xi, input);
        EXPECT_EQ(xi.problem, "");
        beforeCopy();
        const bool appended = bank::appendInstrument(output, xi, bank::instrumentName(xi.header).view(), input);
        platform::closeInput(input);
        return appended;
    }

    platform::OutputFile output;
};

// Noise over the whole range, so that every byte value reaches the module.
const std::vector<Bytes> INSTRUMENTS = {
    xiFile({.bitsPerSample = 8, .data = samples8(noise(8, 1000, 1)), .name = "EIGHT.WAV"}),
    xiFile({.bitsPerSample = 16, .data = samples16(noise(16, 45000, 2)), .sampleRate = 22050, .name = "SIXTEEN.WAV"}),
    xiFile({.bitsPerSample = 16, .data = samples16(noise(16, 300, 3)), .crossingFound = true, .loopDetected = true,
            .sampleRate = 8000, .name = "LOOP.WAV"}),
};

TEST_F(BankWriter, EveryInstrumentEqualsItsXiFile) {
    ASSERT_TRUE(writeModule(INSTRUMENTS));
    const Bytes bytes = readFile("BANK.XM");
    const XmModule module = readXmModule(bytes);
    EXPECT_EQ(module.end, bytes.size()) << "nothing behind the last sample";
    ASSERT_EQ(module.instruments.size(), INSTRUMENTS.size());
    const std::string names[] = {"EIGHT.WAV", "SIXTEEN.WAV", "LOOP.WAV"};
    for (std::size_t k = 0; k < INSTRUMENTS.size(); ++k) {
        SCOPED_TRACE(names[k]);
        const XiRead xi = readXi(INSTRUMENTS[k]);
        const XmInstrument& instrument = module.instruments[k];
        EXPECT_EQ(instrument.headerLength, 263u);
        EXPECT_EQ(instrument.name, names[k] + std::string(22 - names[k].size(), '\0'));
        EXPECT_EQ(instrument.type, 0);
        EXPECT_EQ(instrument.sampleHeaderLength, 40u);
        EXPECT_TRUE(instrument.fields == xi.fields);
        ASSERT_EQ(instrument.samples.size(), 1u);
        EXPECT_TRUE(instrument.samples[0] == xi.sample);
        EXPECT_TRUE(instrument.data[0] == xi.data);
    }
    EXPECT_EQ(module.instruments[2].samples[0].type, 17) << "the loop and the 16-bit flag came along";
}

// An instrument of several samples keeps each sample's header and data, in
// their order, and its keymap.
TEST_F(BankWriter, InstrumentOfSeveralSamplesEqualsItsXiFile) {
    KeymapBytes keymap{};
    for (std::size_t key = 48; key < keymap.size(); ++key) keymap[key] = key < 66 ? 1 : 2;
    std::vector<XiSource> sixteen;
    for (std::uint32_t k = 0; k < 16; ++k) {
        sixteen.push_back({.bitsPerSample = 8, .data = samples8(noise(8, 50 + k, k)), .name = "S" + std::to_string(k)});
    }
    const std::vector<Bytes> files = {
        INSTRUMENTS[0],
        instrumentXiFile({{.bitsPerSample = 8, .data = samples8(noise(8, 1000, 5)), .name = "PIANO_C3.WAV"},
                          {.bitsPerSample = 16, .data = samples16(noise(16, 45000, 6)), .name = "PIANO_C4.WAV"},
                          {.bitsPerSample = 16, .data = samples16(noise(16, 301, 7)), .crossingFound = true,
                           .loopDetected = true, .name = "PIANO_C5.WAV"}},
                         "PIANO", keymap),
        instrumentXiFile(sixteen, "SIXTEEN"),
    };
    ASSERT_TRUE(writeModule(files));
    const Bytes bytes = readFile("BANK.XM");
    const XmModule module = readXmModule(bytes);
    EXPECT_EQ(module.end, bytes.size()) << "nothing behind the last sample";
    ASSERT_EQ(module.instruments.size(), files.size());
    const std::string names[] = {"EIGHT.WAV", "PIANO", "SIXTEEN"};
    for (std::size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(names[k]);
        const XiRead xi = readXi(files[k]);
        const XmInstrument& instrument = module.instruments[k];
        EXPECT_EQ(fieldText(instrument.name), names[k]);
        EXPECT_EQ(instrument.headerLength, 263u);
        EXPECT_EQ(instrument.sampleHeaderLength, 40u);
        EXPECT_TRUE(instrument.fields == xi.fields);
        EXPECT_EQ(instrument.samples, xi.samples);
        EXPECT_EQ(instrument.data, xi.sampleData);
    }
    EXPECT_EQ(module.instruments[1].fields.keymap, keymap);
    EXPECT_EQ(module.instruments[2].samples.size(), 16u);
}

TEST_F(BankWriter, ModuleHeaderAndItsOneEmptyPattern) {
    ASSERT_TRUE(writeModule(INSTRUMENTS));
    const XmModule module = readXmModule(readFile("BANK.XM"));
    EXPECT_EQ(module.idText, "Extended Module: ");
    EXPECT_EQ(module.name, "KRIVELAN bank       ");
    EXPECT_EQ(module.separator, 0x1A);
    EXPECT_EQ(module.trackerName, "FastTracker v2.00   ");
    EXPECT_EQ(module.version, 0x0104);
    EXPECT_EQ(module.headerSize, 276u);
    EXPECT_EQ(module.songLength, 1);
    EXPECT_EQ(module.restartPosition, 0);
    EXPECT_EQ(module.channels, 8);
    EXPECT_EQ(module.patternCount, 1);
    EXPECT_EQ(module.instrumentCount, 3);
    EXPECT_EQ(module.flags, 1) << "linear frequency table";
    EXPECT_EQ(module.speed, 6);
    EXPECT_EQ(module.bpm, 125);
    EXPECT_EQ(module.orders, (std::array<std::uint8_t, 256>{})) << "order 0 plays pattern 0";
    ASSERT_EQ(module.patterns.size(), 1u);
    EXPECT_EQ(module.patterns[0].headerLength, 9u);
    EXPECT_EQ(module.patterns[0].packing, 0);
    EXPECT_EQ(module.patterns[0].rows, 64);
    EXPECT_TRUE(module.patterns[0].packed.empty()) << "empty rows, stored as FastTracker 2 stores them";
}

// The sample data go over in pieces of the run's block buffer: a sample of
// one byte, and one a byte longer than whole pieces, arrive whole.
TEST_F(BankWriter, SampleOneBytePastWholePiecesArrivesWhole) {
    std::vector<Bytes> files;
    for (const std::size_t length : {std::size_t{1}, BLOCK_BYTES_MAX + 1, 2 * BLOCK_BYTES_MAX + 1}) {
        files.push_back(xiFile({.bitsPerSample = 8, .data = samples8(noise(8, length, 4)), .name = "ODD.WAV"}));
    }
    ASSERT_TRUE(writeModule(files));
    const Bytes bytes = readFile("BANK.XM");
    const XmModule module = readXmModule(bytes);
    EXPECT_EQ(module.end, bytes.size());
    ASSERT_EQ(module.instruments.size(), files.size());
    for (std::size_t k = 0; k < files.size(); ++k) {
        const XiRead xi = readXi(files[k]);
        SCOPED_TRACE(xi.sample.length);
        EXPECT_TRUE(module.instruments[k].data[0] == xi.data);
    }
}

TEST_F(BankWriter, FullModuleOf128) {
    const std::vector<Bytes> files(128, INSTRUMENTS[0]);
    ASSERT_TRUE(writeModule(files));
    const XmModule module = readXmModule(readFile("BANK.XM"));
    EXPECT_EQ(module.instrumentCount, 128);
    EXPECT_EQ(module.instruments.size(), 128u);
}

// A file that is cut short after its header was checked leaves the module
// without its data: the caller then discards it. The file is larger than
// what the platform reads ahead, so that the cut is seen.
TEST_F(BankWriter, InstrumentWhoseDataCannotBeReadIsReported) {
    const Bytes large = xiFile({.bitsPerSample = 8, .data = samples8(noise(8, 300000)), .name = "LARGE.WAV"});
    writeFile("LARGE.XI", large);
    ASSERT_TRUE(bank::beginModule(output, "BANK.XM", 1));
    EXPECT_FALSE(appendFile("LARGE.XI", [] { std::filesystem::resize_file("LARGE.XI", 200000); }));
    platform::discardOutput(output);
    EXPECT_EQ(listFolder("."), std::vector<std::string>{"LARGE.XI"});
}

// Modules go to the current directory, as every output does.
TEST_F(BankWriter, ModuleNamedWithADirectoryIsNotBegun) {
    std::filesystem::create_directory("sub");
    EXPECT_FALSE(bank::beginModule(output, "sub/BANK.XM", 1));
    EXPECT_EQ(listFolder("."), std::vector<std::string>{"sub"});
    EXPECT_TRUE(std::filesystem::is_empty("sub"));
}

}  // namespace
