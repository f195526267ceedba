// A name is counted the same by everything that counts its characters: the
// wildcard's ?, the report line's cells and the XI sample name's cut.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/renderers.h"
#include "console/reports.h"
#include "krivelan.h"
#include "platform/platform.h"
#include "support/console_screen.h"
#include "xi/xi_header.h"

namespace {

// é, then a continuation byte that belongs to no character: two characters.
const std::string NAME = "\xC3\xA9\x80";

TEST(Names, InvalidBytesCountAsOneCharacterEverywhere) {
    EXPECT_FALSE(platform::wildcardMatches("?", NAME));
    EXPECT_TRUE(platform::wildcardMatches("??", NAME));
    EXPECT_FALSE(platform::wildcardMatches("???", NAME));
    EXPECT_TRUE(platform::wildcardMatches("\xC3\xA9?", NAME));

    console::initConsole(screen::recorded(), 80, 25);
    console::clearScreen();
    console::reportName(NAME);
    EXPECT_EQ(screen::cellAt(5, 1).character, U'é');
    EXPECT_EQ(screen::cellAt(6, 1).character, U'\uFFFD');
    EXPECT_EQ(screen::cellAt(7, 1).character, U' ');

    // Twenty bytes fit the sample name: the eighteen letters and é, but not
    // the stray byte behind them.
    ConversionJob job;
    job.foundName.assign(std::string(18, 'A') + NAME);
    job.wav.sampleRate = 44100;
    buildXiHeader(job);
    const auto* field = job.xiHeader.bytes.data() + xi::SAMPLE_NAME;
    EXPECT_EQ(std::string(field, field + xi::SAMPLE_NAME_SIZE),
              " " + std::string(18, 'A') + "\xC3\xA9" + '\0');
}

}  // namespace
