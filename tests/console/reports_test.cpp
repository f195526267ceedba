#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/renderers.h"
#include "console/reports.h"
#include "support/captured_rendering.h"
#include "support/console_screen.h"

using console::DEFAULT_COLOUR;
using console::LIGHT_GREY;
using console::LIGHT_RED;
using console::WHITE;

namespace {

constexpr int LINE_ROW = 3;

// Text expected from a column on, in one colour.
struct Piece {
    int column;
    std::u32string_view text;
    int colour;
};

using Pieces = std::vector<Piece>;

// The start of a run: a cleared screen and two empty lines.
void startRun() {
    console::initConsole(screen::recorded(), 80, 25);
    console::clearScreen();
    console::writeLineEnd();
    console::writeLineEnd();
}

// An accepted file's line up to its outcome, as the driver writes it.
void writeInfoLine(std::string_view name, std::uint16_t bits, std::int32_t rate, std::int64_t length) {
    console::reportName(name);
    console::reportInfo(bits, rate, length);
}

// The whole row, column by column: the pieces, later ones over earlier ones,
// and every other cell untouched since the screen was cleared.
void expectRow(int row, const Pieces& pieces) {
    std::vector<console::Cell> expected(80);
    for (const Piece& piece : pieces) {
        for (std::size_t i = 0; i < piece.text.size(); ++i) {
            expected[static_cast<std::size_t>(piece.column - 1) + i] = {piece.text[i], piece.colour};
        }
    }
    for (int column = 1; column <= 80; ++column) {
        const console::Cell cell = screen::cellAt(column, row);
        const console::Cell& want = expected[static_cast<std::size_t>(column - 1)];
        EXPECT_EQ(cell.character, want.character) << "column " << column;
        EXPECT_EQ(cell.colour, want.colour) << "column " << column;
    }
}

// The colour a report left behind, seen on the character written next.
int colourLeft() {
    console::writeText("*");
    return screen::cellAt(screen::currentColumn() - 1, console::currentRow()).colour;
}

const Pieces PIANO_NAME = {{1, U"    PIANO.WAV", LIGHT_GREY}, {18, U"──→", LIGHT_GREY}};

Pieces with(Pieces pieces, std::initializer_list<Piece> more) {
    pieces.insert(pieces.end(), more);
    return pieces;
}

// PIANO.WAV, 16-bit, 44100 Hz, 88244 bytes: up to its outcome.
const Pieces PIANO_INFO = with(PIANO_NAME, {
    {21, U"   16 ", WHITE}, {27, U"bit │ ", LIGHT_GREY}, {33, U"44.1 ", WHITE},
    {38, U"kHz │ ", LIGHT_GREY}, {44, U"  86", WHITE}, {49, U"KB │ ", LIGHT_GREY},
});

}  // namespace

// The line of one file with each outcome: the row column by column, and
// where the cursor and the colour are left for what follows.
TEST(Reports, LineOfEachOutcome) {
    struct Case {
        const char* what;
        void (*finish)();
        Pieces row;
        int colourLeft;
    };
    const Case cases[] = {
        {"cut 1234 samples", [] { console::reportOutcome(true, false, false, 1234); },
         with(PIANO_INFO, {{54, U"cutted samples: ", LIGHT_GREY}, {70, U" 1234", WHITE}}), WHITE},
        {"cut nothing", [] { console::reportOutcome(true, false, false, 0); },
         with(PIANO_INFO, {{54, U"cutted samples: ", LIGHT_GREY}, {70, U"    0", WHITE}}), WHITE},
        {"cut 100000 samples", [] { console::reportOutcome(true, false, false, 100000); },
         with(PIANO_INFO, {{54, U"cutted samples: ", LIGHT_GREY}, {70, U"100000", WHITE}}), WHITE},
        {"idiot mode", [] { console::reportOutcome(true, true, false, 0); },
         with(PIANO_INFO, {{54, U"idiot mode", WHITE}}), WHITE},
        {"idiot mode wins over a loop", [] { console::reportOutcome(true, true, true, 0); },
         with(PIANO_INFO, {{54, U"idiot mode", WHITE}}), WHITE},
        {"loop", [] { console::reportOutcome(true, false, true, 0); },
         with(PIANO_INFO, {{54, U"loop \"detected\"  ;-)", WHITE}}), WHITE},
        {"no zero crossing", [] { console::reportOutcome(false, false, false, 7); },
         with(PIANO_INFO, {{23, U"Oops, no ZeroCross detected!", LIGHT_RED}}), LIGHT_RED},
        {"max amp", [] { console::reportMaxAmp(1000, 32767); },
         with(PIANO_INFO, {{54, U"max amp  3.1% detected!", LIGHT_RED}}), LIGHT_RED},
        {"max amp of an 8-bit file", [] { console::reportMaxAmp(6, 127); },
         with(PIANO_INFO, {{54, U"max amp  4.7% detected!", LIGHT_RED}}), LIGHT_RED},
        // 16-bit amplitudes where a full scale of 32766 would round to the next tenth.
        {"max amp 5.3%", [] { console::reportMaxAmp(1753, 32767); },
         with(PIANO_INFO, {{54, U"max amp  5.3% detected!", LIGHT_RED}}), LIGHT_RED},
        {"max amp 58.0%", [] { console::reportMaxAmp(19021, 32767); },
         with(PIANO_INFO, {{54, U"max amp 58.0% detected!", LIGHT_RED}}), LIGHT_RED},
        {"max amp 81.8%", [] { console::reportMaxAmp(26819, 32767); },
         with(PIANO_INFO, {{54, U"max amp 81.8% detected!", LIGHT_RED}}), LIGHT_RED},
        {"max amp 99.9%", [] { console::reportMaxAmp(32750, 32767); },
         with(PIANO_INFO, {{54, U"max amp 99.9% detected!", LIGHT_RED}}), LIGHT_RED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startRun();
        writeInfoLine("PIANO.WAV", 16, 44100, 88244);
        EXPECT_EQ(screen::currentColumn(), 54);
        c.finish();
        expectRow(LINE_ROW, c.row);
        EXPECT_EQ(screen::currentColumn(), 1);
        EXPECT_EQ(console::currentRow(), LINE_ROW + 1);
        EXPECT_EQ(colourLeft(), c.colourLeft);
    }
}

TEST(Reports, InformationFieldsOfOtherFiles) {
    struct Case {
        const char* what;
        std::uint16_t bits;
        std::int32_t rate;
        std::int64_t length;
        Pieces fields;
    };
    const Case cases[] = {
        {"8-bit", 8, 44100, 88244, {{21, U"    8 ", WHITE}, {33, U"44.1 ", WHITE}, {44, U"  86", WHITE}}},
        {"22050 Hz, 1.5 KB", 16, 22050, 1536, {{21, U"   16 ", WHITE}, {33, U"22.0 ", WHITE}, {44, U"   2", WHITE}}},
        {"8000 Hz, 10.5 KB", 16, 8000, 10752, {{21, U"   16 ", WHITE}, {33, U" 8.0 ", WHITE}, {44, U"  10", WHITE}}},
        // Where the size gains a digit: 9.5 KB and all up to 10 KB show 10.
        {"9727 bytes", 16, 8000, 9727, {{21, U"   16 ", WHITE}, {33, U" 8.0 ", WHITE}, {44, U"   9", WHITE}}},
        {"9728 bytes", 16, 8000, 9728, {{21, U"   16 ", WHITE}, {33, U" 8.0 ", WHITE}, {44, U"  10", WHITE}}},
        {"10239 bytes", 16, 8000, 10239, {{21, U"   16 ", WHITE}, {33, U" 8.0 ", WHITE}, {44, U"  10", WHITE}}},
        // A five-character rate ends directly before its label and pushes the
        // size one column on, where the size label covers its last digit.
        {"192000 Hz, 10000 KB", 16, 192000, 10240000,
         {{21, U"   16 ", WHITE}, {33, U"192.0", WHITE}, {44, U" 1000", WHITE}}},
        {"1000000 Hz", 16, 1000000, 88244, {{21, U"   16 ", WHITE}, {33, U"1000.", WHITE}, {44, U"    8", WHITE}}},
    };
    const Pieces labels = {{27, U"bit │ ", LIGHT_GREY}, {38, U"kHz │ ", LIGHT_GREY}, {49, U"KB │ ", LIGHT_GREY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startRun();
        writeInfoLine("PIANO.WAV", c.bits, c.rate, c.length);
        Pieces row = PIANO_NAME;
        row.insert(row.end(), c.fields.begin(), c.fields.end());
        row.insert(row.end(), labels.begin(), labels.end());
        expectRow(LINE_ROW, row);
        EXPECT_EQ(screen::currentColumn(), 54);
        EXPECT_EQ(colourLeft(), LIGHT_GREY);
    }
}

TEST(Reports, RejectedFileShowsItsMessageFromColumn24) {
    startRun();
    console::reportName("PIANO.WAV");
    console::reportError("only mono-WAV's supported");
    expectRow(LINE_ROW, with(PIANO_NAME, {{24, U"only mono-WAV's supported!", LIGHT_RED}}));
    EXPECT_EQ(screen::currentColumn(), 1);
    EXPECT_EQ(console::currentRow(), LINE_ROW + 1);
}

// Whatever the name, it fills columns 5 to 16 at most and the arrow stands
// in column 18; nothing in it moves the cursor.
TEST(Reports, NameLine) {
    struct Case {
        const char* name;
        std::u32string_view shown;
    };
    const Case cases[] = {
        {"A.WAV", U"A.WAV"},
        {"ABCDEFGH.WAV", U"ABCDEFGH.WAV"},
        {"MY_LONG_SAMPLE.WAV", U"MY_LONG~.WAV"},
        {"A\x1b[2J\n\r.WAV", U"A←[2J◙♪.WAV"},
        {"\x1b[31m\x1b[31m\x1b[31m.WAV", U"←[31m←[~.WAV"},
        // The first and last control code and DEL as their glyphs, the first
        // and last C1 code as U+FFFD, and the no-break space behind them as itself.
        {"\x01\x1f\x7f\xc2\x80\xc2\x9f\xc2\xa0.WAV", U"☺▼⌂\uFFFD\uFFFD\u00A0.WAV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startRun();
        console::reportName(c.name);
        const std::u32string nameCells = U"    " + std::u32string(c.shown);
        expectRow(LINE_ROW, {{1, nameCells, LIGHT_GREY}, {18, U"──→", LIGHT_GREY}});
        EXPECT_EQ(screen::currentColumn(), 21);
        EXPECT_EQ(console::currentRow(), LINE_ROW);
        EXPECT_EQ(colourLeft(), LIGHT_RED);
    }
}

TEST(Reports, LongNamesAreShortenedToTwelveCharacters) {
    struct Case {
        const char* name;
        const char* shown;
    };
    const Case cases[] = {
        {"KICK.01.WAV", "KICK.01.WAV"},
        {"ABCDEFGHIJKL", "ABCDEFGHIJKL"},
        {"ÄÖÜÄÖÜÄÖ.WAV", "ÄÖÜÄÖÜÄÖ.WAV"},                  // 12 characters in 20 bytes
        {"MY_LONG_SAMPLE.WAV", "MY_LONG~.WAV"},
        {"KICK.01.LONGER.WAV", "KICK.01~.WAV"},
        {"VERYLONGNAME.WAVE", "VERYLO~.WAVE"},           // extension of 5 with its dot
        {"VERYLONGNAME.AIFFX", "VERYLONGNAM~"},          // 6: no extension
        {"SAMPLE.BACKUP", "SAMPLE.BACK~"},
        {"ABCDEFGHIJKLM", "ABCDEFGHIJK~"},
        {".HIDDEN_SAMPLE", ".HIDDEN_SAM~"},              // a leading dot starts no extension
        {".HIDDEN.WAV.X", ".HIDDEN.W~.X"},               // ".X" is kept
        {"TRAILINGDOTNAME.", "TRAILINGDO~."},
        {"ÄÖÜÄÖÜÄÖÜÄÖÜ.WAV", "ÄÖÜÄÖÜÄ~.WAV"},
        {"\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8\xf7\xf6\xf5\xf4\xf3.WAV",
         "\xff\xfe\xfd\xfc\xfb\xfa\xf9~.WAV"},           // invalid bytes count one each
    };
    for (const Case& c : cases) {
        char buffer[64];
        EXPECT_EQ(console::shortDisplayName(c.name, buffer), c.shown) << c.name;
    }
    char buffer[64];
    const std::string longest(255, 'N');
    EXPECT_EQ(console::shortDisplayName(longest, buffer), std::string(11, 'N') + "~");
    const std::string wide(200, '\xe2');  // 200 invalid bytes
    EXPECT_EQ(console::shortDisplayName(wide, buffer).size(), 12u);
}

// Characters of two, three and four bytes: each takes one cell of the name
// field, and the rendering hands out exactly the bytes they came as.
TEST(Reports, NonAsciiNamesFillOneCellPerCharacterAndKeepTheirBytes) {
    struct Case {
        const char* name;
        std::u32string_view cells;
        const char* shown;  // the name field as UTF-8
    };
    const Case cases[] = {
        {"é.WAV", U"é.WAV", "é.WAV"},
        {"日本.WAV", U"日本.WAV", "日本.WAV"},
        {"🎹😀.WAV", U"🎹😀.WAV", "🎹😀.WAV"},
        {"ßé日本🎹😀.WAV", U"ßé日本🎹😀.WAV", "ßé日本🎹😀.WAV"},
        {"éé日日🎹🎹éé日日🎹🎹.WAV", U"éé日日🎹🎹é~.WAV", "éé日日🎹🎹é~.WAV"},
        // Where two bytes give way to three.
        {"\xdf\xbf\xe0\xa0\x80.WAV", U"\u07FF\u0800.WAV", "\xdf\xbf\xe0\xa0\x80.WAV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        support::captureRenderedBytes(&bytes);
        console::initConsole(screen::recorded(console::plainRenderer()), 80, 1);
        console::reportName(c.name);
        expectRow(1, {{1, U"    " + std::u32string(c.cells), LIGHT_GREY}, {18, U"──→", LIGHT_GREY}});
        console::finishConsole();
        support::captureRenderedBytes(nullptr);
        const std::string gap(17 - 4 - c.cells.size(), ' ');
        EXPECT_EQ(bytes, "    " + std::string(c.shown) + gap + "──→\n");
    }
}
