// Paths handed to the system: joined as spelled, NUL-terminated, and refused
// when they would not fit their fixed buffer or would name another file.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/posix/layer.h"

using platform::posix::SystemPath;

// Lengths are tried on both sides of the limit, and the separating slash counts towards them: "d",
// the slash and longest - 2 characters just fit, and one more is refused.
TEST(SystemPaths, JoinedUpToTheLongestThatFits) {
    const std::size_t longest = PATH_MAX - 1;  // and the terminating NUL
    const struct {
        std::string directory;
        std::string name;
        bool fits;
    } cases[] = {
        {"", "PIANO.WAV", true},
        {"samples", "PIANO.WAV", true},
        {"samples/", "PIANO.WAV", true},
        {"", std::string(longest, 'n'), true},
        {"", std::string(longest + 1, 'n'), false},
        {"d", std::string(longest - 2, 'n'), true},  // "d/" and the name
        {"d", std::string(longest - 1, 'n'), false},
        {std::string(longest - 2, 'd') + "/", "n", true},
        {std::string(longest - 1, 'd') + "/", "n", false},
        {"", std::string("PIANO.WAV\0.XI", 13), false},
        {std::string("sam\0ples", 8), "PIANO.WAV", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.directory.size() << " + " << c.name.size() << " bytes");
        SystemPath path;
        ASSERT_EQ(platform::posix::makePath(path, c.directory, c.name), c.fits);
        // After a refusal the text is not looked at; only accepted paths have a defined result.
        if (!c.fits) continue;
        // A slash is inserted only between a non-empty directory and the name, and not doubled:
        // "samples" and "samples/" both give "samples/PIANO.WAV".
        const bool slash = !c.directory.empty() && !c.directory.ends_with('/');
        EXPECT_EQ(std::string(path.text), c.directory + (slash ? "/" : "") + c.name);
    }
}

// Unlike makePath, makeLocalName takes no directory and refuses names that carry one, be it below,
// above or absolute. An empty name is refused as well.
TEST(SystemPaths, LocalNamesStayInTheCurrentDirectory) {
    SystemPath path;
    EXPECT_TRUE(platform::posix::makeLocalName(path, "PIANO.XI"));
    EXPECT_STREQ(path.text, "PIANO.XI");
    for (const char* name : {"", "sub/PIANO.XI", "/PIANO.XI", "../PIANO.XI"}) {
        EXPECT_FALSE(platform::posix::makeLocalName(path, name)) << name;
    }
}
