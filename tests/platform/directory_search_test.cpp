#ifndef _WIN32
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform_fixtures.h"

namespace {

namespace fs = std::filesystem;

// The first match is already in search.name when findFirst succeeds, so the loop stores a name
// before it asks for the next one. With no match the list stays empty.
std::vector<std::string> allMatches(platform::DirectorySearch& search, std::string_view searchPath) {
    std::vector<std::string> names;
    if (platform::findFirst(search, searchPath)) {
        do names.emplace_back(search.name.view());
        while (platform::findNext(search));
    }
    return names;
}

using DirectorySearchOrder = InScratchFolder;

class DirectorySearchTest : public InScratchFolder {
protected:
    // Everything here matches *.WAV by name; only the regular files, reached
    // directly or through a link, are matches.
    void SetUp() override {
        InScratchFolder::SetUp();
        writeFile("piano.wav", {1});
        writeFile(".hidden.WAV", {2});
        writeFile("notes.txt", {3});
        fs::create_directory("dir.wav");
        ASSERT_EQ(mkfifo("fifo.wav", 0600), 0);
        fs::create_symlink("missing", "dangling.wav");
        fs::create_symlink("piano.wav", "link.wav");
        fs::create_directory("sub");
        writeFile("sub/KICK.WAV", {4, 5, 6});
    }

    platform::DirectorySearch search;
};

TEST_F(DirectorySearchTest, FindsOnlyRegularFilesInNameOrder) {
    const auto names = allMatches(search, "*.WAV");
    EXPECT_EQ(names, (std::vector<std::string>{".hidden.WAV", "link.wav", "piano.wav"}));
    EXPECT_EQ(search.directory, "");
    EXPECT_FALSE(platform::findNext(search)) << "the walk stays ended";
    platform::closeSearch(search);
}

TEST_F(DirectorySearchTest, DotEntriesNeverMatch) {
    const auto names = allMatches(search, "*");
    EXPECT_EQ(names.size(), 4u);  // piano.wav, .hidden.WAV, notes.txt, link.wav
    for (const std::string& name : names) {
        EXPECT_NE(name, ".");
        EXPECT_NE(name, "..");
    }
    EXPECT_TRUE(allMatches(search, ".").empty());
    EXPECT_TRUE(allMatches(search, "..").empty());
}

TEST_F(DirectorySearchTest, SubdirectoryIsSearchedAsSpelledAndOpenedThere) {
    EXPECT_EQ(allMatches(search, "sub/*.WAV"), std::vector<std::string>{"KICK.WAV"});
    EXPECT_EQ(search.directory, "sub/");
    EXPECT_EQ(search.wildcard, "*.WAV");
    // This walk is left standing on its first match, because openInput takes the directory and the
    // name from it. The lower-case k* still finds KICK.WAV.
    ASSERT_TRUE(platform::findFirst(search, "sub/k*"));
    platform::InputFile input;
    ASSERT_TRUE(platform::openInput(input, search.directory, search.name.view()));
    EXPECT_EQ(platform::inputLength(input), 3u);
    platform::closeInput(input);
    platform::closeSearch(search);
    // The directory part is not a wildcard and keeps its case.
    EXPECT_TRUE(allMatches(search, "SUB/*.WAV").empty());
    EXPECT_TRUE(allMatches(search, "s*/*.WAV").empty());
}

TEST_F(DirectorySearchTest, AbsoluteDirectoryAndMissingOnes) {
    const std::string absolute = scratch.path.string() + "/sub/";
    EXPECT_EQ(allMatches(search, absolute + "*"), std::vector<std::string>{"KICK.WAV"});
    EXPECT_EQ(search.directory, absolute);
    EXPECT_TRUE(allMatches(search, "nowhere/*").empty());
    EXPECT_TRUE(allMatches(search, "piano.wav/*").empty());
    EXPECT_TRUE(allMatches(search, "sub/").empty());
    EXPECT_TRUE(allMatches(search, "*.XI").empty());
}

// A folder that may be listed but not searched: its names cannot be opened,
// so none of its files is a match, whatever types the listing tells.
TEST_F(DirectorySearchTest, FolderThatCannotBeSearchedHasNoMatches) {
    fs::permissions(".", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    fs::permissions("sub", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // In a child, as an unprivileged user when run as root, which searches any folder.
    const int status = runInChild([this] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 2;
        return platform::findFirst(search, "sub/*.WAV") ? 1 : 0;
    });
    fs::permissions("sub", fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Whatever order the directory keeps: upper-cased names byte by byte, then
// the spelling on disk (capitals before small letters), a name before the
// same name with an extension.
TEST_F(DirectorySearchOrder, HandsOutMatchesInNameOrder) {
    // A.WAV comes before A2.wav because '.' (0x2E) is below '2' (0x32), and S10 before s9 because
    // '1' is below '9'; digits are not compared as numbers. The names that differ only in case
    // need a case-sensitive file system to exist side by side.
    const std::vector<std::string> sorted = {"A.WAV", "a.wav",  "A2.wav", "b",      "B.WAV",   "PIANO",
                                             "PIANO.WAV", "Piano.wav", "piano.wav", "S10.WAV", "s9.WAV", "\xC3\xA9.WAV"};
    std::vector<std::string> shuffled = sorted;
    std::reverse(shuffled.begin(), shuffled.end());
    // Files are created from PIANO.WAV back to A.WAV, then from the accented name back to
    // Piano.wav, so creation order is neither the expected order nor its reverse.
    std::rotate(shuffled.begin(), shuffled.begin() + 5, shuffled.end());
    for (const std::string& name : shuffled) writeFile(name, {1});
    platform::DirectorySearch search;
    EXPECT_EQ(allMatches(search, "*"), sorted);
    EXPECT_FALSE(platform::findNext(search));
    platform::closeSearch(search);
}

}  // namespace
#endif
