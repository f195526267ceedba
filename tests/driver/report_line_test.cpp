// The driver writes a file's line from what the stages record, each piece as
// soon as it is known: a terminal shows the name before the chunk walk and
// the trim, which can take long on a large file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "driver/batch.h"
#include "platform/platform.h"
#include "support/memory_files.h"
#include "support/wav_builder.h"

namespace {

// A piece of text the screen was handed, and how far the input had been read then.
struct Shown {
    std::u32string text;
    std::uint64_t position;
};

const platform::InputFile* watchedInput = nullptr;
std::vector<Shown> shown;

const console::Renderer RECORDER = {
    [](int, int) {}, [] {}, [](int) {}, [](int, int) {},
    [](std::u32string_view text) { shown.push_back({std::u32string(text), watchedInput->position}); },
    [] {}, [] {}, [] {},
};

std::vector<Shown> convert(const Bytes& file, const Settings& settings = {}, const FileSink* files = nullptr) {
    console::initConsole(RECORDER, 80, 25);
    shown.clear();
    RunContext run;
    run.files = files;
    run.job.foundName.assign("PIANO.WAV");
    run.job.realName.assign("PIANO.WAV");
    platform::InputFile input;
    openMemoryInput(input, file);
    watchedInput = &input;
    std::vector<std::uint8_t> sink;
    platform::OutputFile output = memoryOutput(sink);
    convertAndTell(run, settings, input, output);
    watchedInput = nullptr;
    platform::closeInput(input);
    return shown;
}

// The name's three pieces: the indent, the name, the arrow.
void expectNameAt(const std::vector<Shown>& pieces, std::uint64_t position) {
    ASSERT_GE(pieces.size(), 3u);
    EXPECT_EQ(pieces[1].text, U"PIANO.WAV");
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(pieces[i].position, position) << "piece " << i;
}

// Where the tags end: the reader has read nothing behind them yet.
constexpr std::uint64_t TAGS_END = 20;
constexpr std::uint64_t DATA_START = 44;

}  // namespace

TEST(ReportLine, NameBeforeTheChunkWalkAndFieldsBeforeTheTrim) {
    // Silence (-1 for 16-bit data) for one and a half blocks, then a loud sample.
    std::vector<int> samples(30000, -1);
    samples.push_back(20000);
    const std::vector<Shown> pieces = convert(wav16(samples));
    expectNameAt(pieces, TAGS_END);
    // Then the numbers and labels of the fields, and the outcome in two pieces.
    ASSERT_EQ(pieces.size(), 3u + 8u + 2u);
    EXPECT_EQ(pieces[3].text, U"   16");
    for (std::size_t i = 3; i < 11; ++i) EXPECT_EQ(pieces[i].position, DATA_START) << "piece " << i;
    EXPECT_EQ(pieces[11].text, U"cutted samples: ");
    EXPECT_EQ(pieces[11].position, DATA_START + 2 * samples.size());
}

TEST(ReportLine, RefusedFileGetsItsNameAtOnceAndNotAWaveNothing) {
    WavLayout stereo;
    stereo.channels = 2;
    stereo.data = Bytes(400, 0);
    const std::vector<Shown> pieces = convert(buildWav(stereo));
    expectNameAt(pieces, TAGS_END);
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_EQ(pieces[3].text, U"only mono-WAV's supported");

    Bytes notWave = buildWav(stereo);
    notWave[8] = 'w';
    EXPECT_TRUE(convert(notWave).empty());
}

namespace {

// What a sink was told: the records, and each one's names, which point into
// the job, copied as they come.
struct Told {
    std::vector<FileRecord> records;
    std::string names;
};

void keepRecord(void* context, const FileRecord& record) {
    Told& told = *static_cast<Told*>(context);
    told.records.push_back(record);
    told.names += std::string(record.wavName) + ">" + std::string(record.xiName) + ":" + std::string(record.message);
    if (record.outcome == FileOutcome::WavRefused) told.names += "|" + std::string(record.change);
}

}  // namespace

// A refused file's record also says what krivelan-pack would change to
// convert it, so that the page can offer its option.
TEST(ReportLine, ASystemThatShowsTheFilesIsToldWhatBecameOfEach) {
    // Silence, then a loud wave that crosses zero.
    std::vector<int> cut(300, 0);
    for (int i = 0; i < 100; ++i) cut.push_back(i % 2 == 0 ? 20000 : -20000);
    std::vector<int> loop(100, 50);
    WavLayout stereo;
    stereo.channels = 2;
    stereo.data = Bytes(400, 0);
    // What krivelan-pack cannot decode either: no change would convert it.
    WavLayout adpcm;
    adpcm.formatTag = 0x0011;
    adpcm.bitsPerSample = 4;
    adpcm.data = Bytes(400, 0);
    Settings idiot;
    idiot.idiotMode = true;
    struct Case {
        const char* what;
        Bytes file;
        Settings settings;
        FileOutcome outcome;
        std::uint16_t bits;
        std::uint64_t dataSize;
        std::uint32_t cutSamples;
        const char* names;
    };
    const Case cases[] = {
        {"a cut", wav16(cut), {}, FileOutcome::Cut, 16, 800, 300, "PIANO.WAV>PIANO.XI:"},
        {"a loop", wav8(loop, 22050), {}, FileOutcome::Loop, 8, 100, 0, "PIANO.WAV>PIANO.XI:"},
        {"idiot mode", wav16(cut), idiot, FileOutcome::OneToOne, 16, 800, 0, "PIANO.WAV>PIANO.XI:"},
        {"quiet", wav16(std::vector<int>(50, 10)), {}, FileOutcome::MaxAmpRefused, 16, 100, 0,
         "PIANO.WAV>:"},
        {"stereo", buildWav(stereo), {}, FileOutcome::WavRefused, 16, 0, 0,
         "PIANO.WAV>:only mono-WAV's supported|stereo: mixed to mono 16-bit"},
        {"ADPCM", buildWav(adpcm), {}, FileOutcome::WavRefused, 4, 0, 0,
         "PIANO.WAV>:only 8 and 16 bit-WAV's supported|"},
    };
    for (const Case& c : cases) {
        Told told;
        const FileSink sink = {keepRecord, &told};
        convert(c.file, c.settings, &sink);
        ASSERT_EQ(told.records.size(), 1u) << c.what;
        const FileRecord& record = told.records[0];
        EXPECT_EQ(record.outcome, c.outcome) << c.what;
        EXPECT_EQ(told.names, c.names) << c.what;
        if (c.outcome == FileOutcome::WavRefused) continue;
        EXPECT_EQ(record.bits, c.bits) << c.what;
        EXPECT_EQ(record.dataStart, DATA_START) << c.what;
        EXPECT_EQ(record.dataSize, c.dataSize) << c.what;
        EXPECT_EQ(record.cutSamples, c.cutSamples) << c.what;
    }
    Told told;
    const FileSink sink = {keepRecord, &told};
    Bytes notWave = buildWav(stereo);
    notWave[8] = 'w';
    convert(notWave, {}, &sink);
    EXPECT_TRUE(told.records.empty());
}
