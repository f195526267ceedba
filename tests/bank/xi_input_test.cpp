// The bank's intake of XI files: which files it takes, why it leaves the
// others out, and the names their instruments get. The files are real files
// in a scratch folder, made with the converter's own header builder.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bank/xi_input.h"
#include "little_endian.h"
#include "support/failing_files.h"
#include "support/scratch_dir.h"
#include "xi/instrument_fixture.h"

namespace {

// The data are the same 100 bytes of 8-bit noise at either width, so with 16 bits they count as 50
// values. The tests that cut or patch the file rely on this single short sample behind the
// headers.
Bytes converterXi(int bitsPerSample = 8, const std::string& name = "PIANO.WAV") {
    return xiFile({.bitsPerSample = bitsPerSample, .data = samples8(noise(8, 100)), .name = name});
}

// Puts the bytes through a real file and returns what the intake kept of them. The input is closed
// before the return, so callers look only at what the XiInput itself holds. The open is checked
// with EXPECT because ASSERT can't be used in a function that returns a value.
bank::XiInput readBack(const ScratchDir& folder, const Bytes& file) {
    writeFile(folder / "INPUT.XI", file);
    platform::InputFile input;
    EXPECT_TRUE(platform::openInput(input, folder.path.string(), "INPUT.XI"));
    bank::XiInput xi;
    bank::readXiInput(xi, input);
    platform::closeInput(input);
    return xi;
}

// One edit of a good converter file and the exact problem text it must lead to.
struct IntakeCase {
    const char* what;
    std::function<void(Bytes&)> change;
    const char* problem;  // "" when the file is taken
};

// The rows also fix which problem wins. A file that ends at 298, right behind the sample count, is
// named for its bad version or count and not as cut short. With a count of 2, the 100 data bytes
// would pass for the second 40-byte header, so that row keeps only 39 of them. The length
// 0xFFFFFFFF plus the 338 bytes of headers would wrap to 337 in 32 bits and seem to fit the file.
const IntakeCase INTAKE_CASES[] = {
    {"as the converter writes it", [](Bytes&) {}, ""},
    {"with bytes behind the sample data", [](Bytes& xi) { xi.insert(xi.end(), {'X', 'T', 'P', 'M'}); }, ""},
    {"empty", [](Bytes& xi) { xi.clear(); }, "not an XI file"},
    {"a WAV file", [](Bytes& xi) { xi = wav8({128, 200, 50}); }, "not an XI file"},
    {"another signature", [](Bytes& xi) { xi[9] = 'i'; }, "not an XI file"},
    {"no 0x1A at 43", [](Bytes& xi) { xi[43] = ' '; }, "not an XI file"},
    {"only the signature", [](Bytes& xi) { xi.resize(44); }, "XI file cut short"},
    {"the instrument part cut short", [](Bytes& xi) { xi.resize(xi::INSTRUMENT_PART_SIZE - 1); }, "XI file cut short"},
    {"the first sample header cut short", [](Bytes& xi) { xi.resize(XI_HEADER_SIZE - 1); }, "XI file cut short"},
    {"no sample and nothing behind the count", [](Bytes& xi) { storeU16(&xi[296], 0); xi.resize(298); },
     "not an XI file with 1 to 16 samples"},
    {"version 0x0101 and nothing behind the count", [](Bytes& xi) { storeU16(&xi[64], 0x0101); xi.resize(298); },
     "not an XI file of version 0x0102"},
    {"version 0x0101", [](Bytes& xi) { storeU16(&xi[64], 0x0101); }, "not an XI file of version 0x0102"},
    {"no sample", [](Bytes& xi) { storeU16(&xi[296], 0); }, "not an XI file with 1 to 16 samples"},
    {"17 samples", [](Bytes& xi) { storeU16(&xi[296], 17); }, "not an XI file with 1 to 16 samples"},
    {"a second sample header cut short", [](Bytes& xi) { storeU16(&xi[296], 2); xi.resize(XI_HEADER_SIZE + 39); },
     "XI file cut short"},
    {"the sample data cut short", [](Bytes& xi) { xi.pop_back(); }, "XI file cut short"},
    {"a sample length beyond 4 GiB of file", [](Bytes& xi) { storeU32(&xi[298], 0xFFFFFFFFu); },
     "XI file cut short"},
};

TEST(BankIntake, TakesTheConvertersLayoutAndNamesWhyNot) {
    ScratchDir folder;
    for (const IntakeCase& c : INTAKE_CASES) {
        SCOPED_TRACE(c.what);
        Bytes file = converterXi();
        // Each row edits a newly built file, so no change carries over to the next.
        c.change(file);
        const bank::XiInput xi = readBack(folder, file);
        EXPECT_EQ(xi.problem, c.problem);
        // The length must be right for refused files too, even the empty one.
        EXPECT_EQ(xi.fileLength, file.size());
    }
}

// An instrument of several samples, as krivelan-pack makes one: 8-bit and
// 16-bit samples of lengths of their own.
Bytes instrumentOf(std::size_t samples) {
    std::vector<XiSource> sources;
    for (std::size_t k = 0; k < samples; ++k) {
        const int bits = k % 2 == 0 ? 8 : 16;
        // Sample k has 10 + 7k values and its own seed, so a mixed-up order or length shows:
        // sample 0 takes 10 bytes, sample 1 has 17 values in 34 bytes.
        const std::vector<int> values = noise(bits, 10 + 7 * k, static_cast<std::uint32_t>(k));
        sources.push_back({.bitsPerSample = bits, .data = bits == 8 ? samples8(values) : samples16(values)});
    }
    return instrumentXiFile(sources, "PIANO");
}

// Every sample's header is read, and their data must be there whole.
TEST(BankIntake, TakesInstrumentsOfUpTo16Samples) {
    ScratchDir folder;
    for (const std::size_t samples : {2u, 16u}) {
        SCOPED_TRACE(samples);
        const Bytes file = instrumentOf(samples);
        const bank::XiInput xi = readBack(folder, file);
        EXPECT_EQ(xi.problem, "");
        // Stops here on a wrong count, as the loop below asks for the header of every sample.
        ASSERT_EQ(xi.sampleCount, samples);
        // The sum over all samples in bytes, not in values: 10 + 34 = 44 for two samples.
        EXPECT_EQ(xi.sampleBytes, file.size() - xi::headerSizeFor(samples));
        for (std::size_t k = 0; k < samples; ++k) {
            const auto header = file.begin() + static_cast<std::ptrdiff_t>(xi::sampleHeaderAt(k));
            EXPECT_TRUE(std::equal(header, header + xi::SAMPLE_HEADER_SIZE, bank::sampleHeader(xi, k))) << k;
        }
        Bytes cut = file;
        cut.pop_back();
        EXPECT_EQ(readBack(folder, cut).problem, "XI file cut short") << "the last sample's data a byte short";
        // Shortens the copy that already lacks its last byte, so the file now ends inside the last
        // header, before any sample data.
        cut.resize(xi::headerSizeFor(samples) - 1);
        EXPECT_EQ(readBack(folder, cut).problem, "XI file cut short") << "the last sample header a byte short";
    }
}

// A read that fails within the later sample headers is no damage to the file.
TEST(BankIntake, ReadThatFailsInTheLaterSampleHeaders) {
    ScratchDir folder;
    writeFile(folder / "INPUT.XI", instrumentOf(3));
    platform::InputFile input;
    ASSERT_TRUE(platform::openInput(input, folder.path.string(), "INPUT.XI"));
    // The file is whole and reads fail from the third sample's header on, so the expected text is
    // the one for a failed read, not "XI file cut short".
    const FailingReads failing(input, xi::sampleHeaderAt(2));
    bank::XiInput xi;
    bank::readXiInput(xi, input);
    platform::closeInput(input);
    EXPECT_EQ(xi.problem, "can't read XI file");
}

TEST(BankIntake, TakesBothSampleWidthsAndTheirHeaderWhole) {
    ScratchDir folder;
    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        const Bytes file = converterXi(bits);
        const bank::XiInput xi = readBack(folder, file);
        EXPECT_EQ(xi.problem, "");
        // The length compared is that of the kept header, which must match the file's first bytes
        // unchanged.
        EXPECT_TRUE(std::equal(xi.header.bytes.begin(), xi.header.bytes.end(), file.begin()));
    }
}

// The converter keeps the WAV file's name behind a blank in the sample name
// and leaves the instrument name empty; another tracker's XI file may have
// a name of its own, which stays.
TEST(BankIntake, InstrumentIsNamedAfterTheWavFile) {
    struct NameCase {
        const char* what;
        std::string wavName;
        std::string ownName;  // written into the instrument name field
        std::string expected;
    };
    // The sample name keeps 20 bytes of the WAV name, counted in bytes and not in characters: 18
    // letters and one two-byte é fill it, and the second é is dropped whole.
    const NameCase cases[] = {
        {"a plain name", "PIANO.WAV", "", "PIANO.WAV"},
        {"a name without a dot", "KICK", "", "KICK"},
        {"20 bytes, all the sample name holds", "ABCDEFGHIJKLMNOP.WAV", "", "ABCDEFGHIJKLMNOP.WAV"},
        {"longer names as the converter cut them", "ABCDEFGHIJKLMNOPQRSTUVWXYZ.WAV", "", "ABCDEFGHIJKLMNOPQRST"},
        {"cut between characters", "ABCDEFGHIJKLMNOPQR\xC3\xA9\xC3\xA9.WAV", "", "ABCDEFGHIJKLMNOPQR\xC3\xA9"},
        {"blanks inside the name", "MY SAMPLE.WAV", "", "MY SAMPLE.WAV"},
        {"the XI file's own name", "PIANO.WAV", "Grand piano", "Grand piano"},
        {"an own name of 22 bytes", "PIANO.WAV", "1234567890123456789012", "1234567890123456789012"},
        {"an own name of blanks only", "PIANO.WAV", "      ", "PIANO.WAV"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = converterXi(8, c.wavName);
        // The instrument name field runs from 21 to 42, so 22 bytes fill it with no terminator,
        // and a longer name would overwrite the 0x1A at 43. An empty own name copies nothing and
        // leaves the field as the converter wrote it.
        std::copy(c.ownName.begin(), c.ownName.end(), file.begin() + 21);
        // The folder, the XiInput and the name are temporaries that last until the end of this
        // statement, so the view is compared while its text still exists.
        EXPECT_EQ(bank::instrumentName(readBack(ScratchDir{}, file).header).view(), c.expected);
    }
}

}  // namespace
