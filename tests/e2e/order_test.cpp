// The report lists a folder's files in the order of their upper-cased names,
// whatever order the directory keeps them in, so the same folder gives the
// same report on every system and in every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/converter_run.h"
#include "support/scratch_dir.h"
#include "support/wav_builder.h"

namespace {

std::string upper(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return name;
}

std::vector<std::string> reportedNames(const std::string& output) {
    std::vector<std::string> names;
    for (const std::string& line : outputRows(output)) {
        const std::size_t arrow = line.find(" ──→");
        if (line.rfind("    ", 0) == 0 && arrow != std::string::npos) {
            std::string name = line.substr(4, arrow - 4);
            name.erase(name.find_last_not_of(' ') + 1);
            names.push_back(name);
        }
    }
    return names;
}

TEST(Order, ReportListsMatchesByUpperCasedName) {
    // In report order: upper-cased names byte by byte, ties by the spelling
    // on disk; a name before the same name with an extension.
    std::vector<std::string> sorted = {"A.WAV", "a2.wav", "b.wav", "KICK.01.WAV", "KICK.1.WAV", "PIANO", "PIANO.WAV"};
#ifndef _WIN32
    // Names that differ only in case are one name on Windows.
    sorted.insert(sorted.begin() + 1, "a.wav");
    sorted.push_back("piano.WAV");
#endif
    sorted.push_back("S09.WAV");
    sorted.push_back("S10.WAV");
    std::vector<std::string> created = sorted;
    std::reverse(created.begin(), created.end());
    std::rotate(created.begin(), created.begin() + 3, created.end());

    ScratchDir dir;
    for (std::size_t i = 0; i < created.size(); ++i) {
        writeFile(dir / created[i], convertingWav({.level = 3000 + 100 * static_cast<int>(i)}));
    }
    const RunResult run = runKrivelan(dir.path, {"*.*"});
    std::vector<std::string> expected;
    for (const std::string& name : sorted) expected.push_back(upper(name));
    EXPECT_EQ(reportedNames(run.output), expected) << run.output;

    // Of the files named PIANO.XI, the last in that order is converted last
    // and leaves its XI file: the same as converting it alone.
    const std::string last = *std::find_if(sorted.rbegin(), sorted.rend(),
                                           [](const std::string& name) { return upper(name) == "PIANO.WAV"; });
    ScratchDir alone;
    writeFile(alone / last, readFile(dir / last));
    runKrivelan(alone.path, {last});
    EXPECT_EQ(readFile(dir / "PIANO.XI"), readFile(alone / "PIANO.XI")) << last << " wins";
}

#ifndef _WIN32
// Every match is listed before the first is converted, in storage of the
// search's own; a folder of 100,000 matches is no special case.
TEST(Order, AHundredThousandMatches) {
    ScratchDir dir;
    for (int i = 0; i < 100000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "S%06d.WAV", i);
        writeFile(dir / name, {});  // not a WAV file: skipped without a line
    }
    writeFile(dir / "A.WAV", convertingWav());
    writeFile(dir / "ZZ.WAV", convertingWav({.level = 4000}));
    const RunResult run = runKrivelan(dir.path, {"*.WAV"});
    EXPECT_EQ(reportedNames(run.output), (std::vector<std::string>{"A.WAV", "ZZ.WAV"}));
    EXPECT_EQ(readFile(dir / "ZZ.XI").size(), 338u + 21 * 2);
}
#endif

#ifdef FAIL_LISTING_SHIM
// A directory that cannot be read to its end: what was listed is converted,
// and nothing more is said.
TEST(Order, ListingThatFailsPartWayConvertsWhatWasListed) {
    ScratchDir dir;
    for (const char* name : {"A.WAV", "B.WAV", "C.WAV", "D.WAV", "E.WAV"}) writeFile(dir / name, convertingWav());
    const RunResult run = runKrivelan(
        dir.path, {"*.WAV"},
        {std::string("LD_PRELOAD=") + FAIL_LISTING_SHIM, "KRIVELAN_LISTING_FAILS_AFTER=3",
         "ASAN_OPTIONS=verify_asan_link_order=0"});
    EXPECT_EQ(run.exitStatus, 0);
    const std::vector<std::string> names = reportedNames(run.output);
    EXPECT_EQ(names.size(), 3u) << run.output;
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // Two empty rows, three report lines, the empty row at the end.
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 6) << run.output;
}
#endif

}  // namespace
