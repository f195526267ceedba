// XI files of several samples: every part of one must be what the
// converter writes for each of its samples on its own, set in the places
// the layout gives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xi/instrument_fixture.h"

namespace {

Bytes range(const Bytes& bytes, std::size_t from, std::size_t to) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

// Three samples of both widths, cut, whole and looped, each of its own length.
const std::vector<XiSource> SOURCES = {
    {.bitsPerSample = 8, .data = samples8(noise(8, 300, 1)), .cutBytes = 20, .crossingFound = true,
     .sampleRate = 22050, .name = "PIANO_C4.WAV"},
    {.bitsPerSample = 16, .data = samples16(noise(16, 45000, 2)), .name = "PIANO_E4.WAV"},
    {.bitsPerSample = 16, .data = samples16(noise(16, 501, 3)), .crossingFound = true, .loopDetected = true,
     .sampleRate = 8000, .name = "PIANO_G4.WAV"},
};

KeymapBytes someKeymap() {
    KeymapBytes keymap{};
    for (std::size_t key = 0; key < keymap.size(); ++key) keymap[key] = static_cast<std::uint8_t>(key * 3 / 96);
    return keymap;
}

TEST(InstrumentHeader, EachSampleAsTheConverterWritesItAloneInTheLayoutsPlaces) {
    const KeymapBytes keymap = someKeymap();
    const Bytes file = instrumentXiFile(SOURCES, "PIANO", keymap);
    const Bytes alone = xiFile(SOURCES[0]);

    // The instrument part: the first sample's but for the name, keymap and count.
    Bytes expectedPart = range(alone, 0, xi::INSTRUMENT_PART_SIZE);
    std::fill_n(expectedPart.begin() + xi::INSTRUMENT_NAME, xi::INSTRUMENT_NAME_SIZE, std::uint8_t{0});
    std::copy_n("PIANO", 5, expectedPart.begin() + xi::INSTRUMENT_NAME);
    std::copy(keymap.begin(), keymap.end(), expectedPart.begin() + xi::KEYMAP);
    expectedPart[xi::SAMPLE_COUNT] = 3;
    EXPECT_EQ(range(file, 0, xi::INSTRUMENT_PART_SIZE), expectedPart);

    std::size_t data = xi::headerSizeFor(SOURCES.size());
    for (std::size_t k = 0; k < SOURCES.size(); ++k) {
        SCOPED_TRACE(SOURCES[k].name);
        const Bytes own = xiFile(SOURCES[k]);
        EXPECT_EQ(range(file, xi::sampleHeaderAt(k), xi::sampleHeaderAt(k + 1)),
                  range(own, xi::sampleHeaderAt(0), XI_HEADER_SIZE));
        // Delta-coded from its own start, as if no sample stood before it.
        const std::size_t length = own.size() - XI_HEADER_SIZE;
        ASSERT_LE(data + length, file.size());
        EXPECT_EQ(range(file, data, data + length), range(own, XI_HEADER_SIZE, own.size()));
        data += length;
    }
    EXPECT_EQ(data, file.size()) << "nothing behind the last sample's data";
}

// The name fills its 22 bytes at most, cut between two characters, with
// zero bytes behind it.
TEST(InstrumentHeader, NameIsCutBetweenCharactersAndEndsInZeros) {
    const struct {
        std::string name;
        std::string field;
    } cases[] = {
        {"PIANO-2", "PIANO-2" + std::string(15, '\0')},
        {"ABCDEFGHIJKLMNOPQRSTUV", "ABCDEFGHIJKLMNOPQRSTUV"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUV"},
        {"ABCDEFGHIJKLMNOPQRST\xC3\xA9\xC3\xA9", "ABCDEFGHIJKLMNOPQRST\xC3\xA9"},
        {"ABCDEFGHIJKLMNOPQRSTU\xC3\xA9", "ABCDEFGHIJKLMNOPQRSTU" + std::string(1, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = instrumentXiFile({SOURCES[0]}, c.name);
        EXPECT_EQ(range(file, xi::INSTRUMENT_NAME, xi::INSTRUMENT_NAME + xi::INSTRUMENT_NAME_SIZE),
                  Bytes(c.field.begin(), c.field.end()));
    }
}

}  // namespace
