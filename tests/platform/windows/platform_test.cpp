// Where Windows differs from Linux: file attributes, names without case,
// wide-character names, and short names that must not match.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "../platform_fixtures.h"
#include "platform/temporary_name.h"
#include "support/converter_run.h"

namespace {

namespace fs = std::filesystem;

fs::path utf8Path(const std::string& name) { return fs::path(std::u8string(name.begin(), name.end())); }

// In the order the search hands them out.
std::vector<std::string> matches(std::string_view searchPath) {
    platform::DirectorySearch search;
    std::vector<std::string> names;
    if (platform::findFirst(search, searchPath)) {
        do names.emplace_back(search.name.view());
        while (platform::findNext(search));
    }
    platform::closeSearch(search);
    return names;
}

void setAttributes(const fs::path& path, DWORD attributes) {
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes)) << path.string();
}

using WindowsSearchTest = InScratchFolder;

struct SearchCase {
    const char* pattern;
    std::vector<std::string> matches;  // sorted
};

// Names with and without extensions, matched by the program's own rules as
// on every system.
TEST_F(WindowsSearchTest, WildcardRules) {
    const std::vector<std::string> files = {"A.WAV", "AB.WAV", "KICK", "PIANO.WAV", "README.TXT", "snare.Wav"};
    for (const std::string& name : files) writeFile(name, {1});
    fs::create_directory("DIR.WAV");
    fs::create_directory("NOEXT");
    const SearchCase cases[] = {
        {"*", files},
        {"*.*", files},
        {"*.wav", {"A.WAV", "AB.WAV", "PIANO.WAV", "snare.Wav"}},
        {"?.WAV", {"A.WAV"}},
        {"????", {"KICK"}},
        {"k?ck", {"KICK"}},
        {"KICK.*", {"KICK"}},
        {"p?ano.*", {"PIANO.WAV"}},
        {"*.TXT", {"README.TXT"}},
        {"SNARE.WAV", {"snare.Wav"}},
        {"NOEXT", {}},
        {"*.XI", {}},
    };
    for (const SearchCase& c : cases) EXPECT_EQ(matches(c.pattern), c.matches) << c.pattern;
}

// KICK.WAVE has a short name such as KICK~1.WAV, which the system's own
// matching would take for *.wav; only the full name counts.
TEST_F(WindowsSearchTest, ShortNamesNeverMatch) {
    for (const char* name : {"KICK.WAVE", "SNARE.WAV", "HAT.WA", "NODOT"}) writeFile(name, {1});
    EXPECT_EQ(matches("*.wav"), std::vector<std::string>{"SNARE.WAV"});
    EXPECT_EQ(matches("*.*"), (std::vector<std::string>{"HAT.WA", "KICK.WAVE", "NODOT", "SNARE.WAV"}));
    EXPECT_EQ(matches("KICK~1.WAV"), std::vector<std::string>{});
}

TEST_F(WindowsSearchTest, EveryKindOfFileMatchesButDirectories) {
    const struct {
        const char* name;
        DWORD attributes;
    } files[] = {
        {"ARCHIVE.WAV", FILE_ATTRIBUTE_ARCHIVE},
        {"HIDDEN.WAV", FILE_ATTRIBUTE_HIDDEN},
        {"READONLY.WAV", FILE_ATTRIBUTE_READONLY},
        {"SYSTEM.WAV", FILE_ATTRIBUTE_SYSTEM},
    };
    for (const auto& file : files) {
        writeFile(file.name, {1, 2});
        setAttributes(file.name, file.attributes);
    }
    fs::create_directory("DIR.WAV");
    setAttributes("DIR.WAV", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(matches("*.WAV"), (std::vector<std::string>{"ARCHIVE.WAV", "HIDDEN.WAV", "READONLY.WAV", "SYSTEM.WAV"}));
    for (const auto& file : files) {
        platform::InputFile input;
        EXPECT_TRUE(platform::openInput(input, "", file.name)) << file.name;
        EXPECT_EQ(platform::inputLength(input), 2u);
        platform::closeInput(input);
    }
}

// Symbolic links need a privilege or developer mode on Windows. Wine 8
// makes none: CreateSymbolicLinkW reports success and leaves no entry, and a
// link made on the Unix side shows as what it reaches (a plain file, a
// directory, or no entry when it dangles), so under wine no listing meets a
// link to a file and there is nothing to test. The POSIX search tests hold
// the same rule.
TEST_F(WindowsSearchTest, LinksMatchOnlyWhenTheyReachAFile) {
    writeFile("TARGET.WAV", {1, 2, 3});
    fs::create_directory("sub");
    const DWORD unprivileged = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (!CreateSymbolicLinkW(L"LINK.WAV", L"TARGET.WAV", unprivileged) ||
        GetFileAttributesW(L"LINK.WAV") == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "no symbolic links here (wine makes none)";
    }
    ASSERT_TRUE(CreateSymbolicLinkW(L"DANGLING.WAV", L"MISSING.WAV", unprivileged));
    ASSERT_TRUE(CreateSymbolicLinkW(L"FOLDER.WAV", L"sub", unprivileged | SYMBOLIC_LINK_FLAG_DIRECTORY));
    EXPECT_EQ(matches("*.WAV"), (std::vector<std::string>{"LINK.WAV", "TARGET.WAV"}));
}

TEST_F(WindowsSearchTest, DirectoryPartWithEitherSeparatorOrADrive) {
    fs::create_directory("sub");
    writeFile("sub/KICK.WAV", {4, 5, 6});
    writeFile("TOP.WAV", {7, 8});
    // A drive letter alone names that drive's current directory, here this one.
    const std::string drive = scratch.path.string().substr(0, 2);
    ASSERT_EQ(drive[1], ':');
    const std::string absolute = scratch.path.string() + "\\sub\\";
    const struct {
        std::string directory;
        const char* found;
        std::uint64_t length;
    } cases[] = {
        {"sub\\", "KICK.WAV", 3}, {"sub/", "KICK.WAV", 3}, {"SUB\\", "KICK.WAV", 3}, {absolute, "KICK.WAV", 3},
        {drive + "sub\\", "KICK.WAV", 3}, {drive, "TOP.WAV", 2}, {".\\", "TOP.WAV", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directory);
        platform::DirectorySearch search;
        ASSERT_TRUE(platform::findFirst(search, c.directory + "*.wav"));
        EXPECT_EQ(search.directory, c.directory) << "used as spelled";
        EXPECT_EQ(search.name.view(), c.found);
        platform::InputFile input;
        EXPECT_TRUE(platform::openInput(input, search.directory, search.name.view())) << "opened where found";
        EXPECT_EQ(platform::inputLength(input), c.length);
        platform::closeInput(input);
        EXPECT_FALSE(platform::findNext(search));
    }
    EXPECT_TRUE(matches("sub\\").empty());
    EXPECT_TRUE(matches("nowhere\\*").empty());
}

using WindowsFileTest = InScratchFolder;

// Names without case: SELF.XI and self.xi are one file, which must not
// replace itself.
TEST_F(WindowsFileTest, TheInputUnderAnotherSpellingIsNotReplaced) {
    const Bytes old = {'o', 'l', 'd'};
    writeFile("SELF.XI", old);
    platform::InputFile input;
    ASSERT_TRUE(platform::openInput(input, "", "SELF.XI"));
    platform::InputFile again;
    ASSERT_TRUE(platform::openInput(again, ".\\", "self.xi")) << "others may open the input meanwhile";
    EXPECT_EQ(again.identity.index, input.identity.index);
    EXPECT_EQ(again.identity.device, input.identity.device);
    platform::closeInput(again);
    platform::OutputFile output;
    ASSERT_TRUE(platform::createOutput(output, "self.xi"));
    platform::writeOutput(output, "new", 3);
    EXPECT_FALSE(platform::commitOutput(output, input.identity));
    platform::removeStaleOutput(output, "Self.Xi", input.identity);
    platform::closeInput(input);
    EXPECT_EQ(listFolder("."), std::vector<std::string>{"SELF.XI"});
    EXPECT_EQ(readFile("SELF.XI"), old);
}

TEST_F(WindowsFileTest, TemporaryNameNeverReusesAnExistingEntry) {
    std::vector<std::string> planted;
    for (unsigned n = 0; n < 20; ++n) {
        planted.emplace_back(platform::temporaryName(n).view());
        if (n % 2 == 0) {
            fs::create_directory(planted.back());
        } else {
            writeFile(planted.back(), {'o', 'l', 'd'});
        }
    }
    platform::OutputFile output;
    ASSERT_TRUE(platform::createOutput(output, "PIANO.XI"));
    EXPECT_EQ(std::find(planted.begin(), planted.end(), output.temporaryName.view()), planted.end());
    platform::writeOutput(output, "new", 3);
    EXPECT_TRUE(platform::commitOutput(output, {}));
    EXPECT_EQ(readFile("PIANO.XI"), (Bytes{'n', 'e', 'w'}));
    for (std::size_t n = 1; n < 20; n += 2) EXPECT_EQ(readFile(planted[n]), (Bytes{'o', 'l', 'd'})) << planted[n];
}

TEST_F(WindowsFileTest, NamesThatWouldLeaveTheFolderAreRefused) {
    writeFile("PIANO.XI", {1});
    for (const char* name : {"sub\\PIANO.XI", "C:PIANO.XI", "PIANO.XI:stream", "\\PIANO.XI"}) {
        platform::OutputFile output;
        EXPECT_FALSE(platform::createOutput(output, name)) << name;
        platform::removeStaleOutput(output, name, {});
    }
    EXPECT_EQ(listFolder("."), std::vector<std::string>{"PIANO.XI"});
}

TEST(WindowsRunTest, HiddenAndReadOnlyWavFilesConvert) {
    ScratchDir dir;
    writeFile(dir / "HIDDEN.WAV", convertingWav());
    writeFile(dir / "RDONLY.WAV", convertingWav());
    setAttributes(dir / "HIDDEN.WAV", FILE_ATTRIBUTE_HIDDEN);
    setAttributes(dir / "RDONLY.WAV", FILE_ATTRIBUTE_READONLY);
    const RunResult run = runKrivelan(dir.path, {"*.wav"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_NE(run.output.find("HIDDEN.WAV"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("RDONLY.WAV"), std::string::npos) << run.output;
    EXPECT_EQ(listFolder(dir.path), (std::vector<std::string>{"HIDDEN.WAV", "HIDDEN.XI", "RDONLY.WAV", "RDONLY.XI"}));
    EXPECT_EQ(readFile(dir / "RDONLY.WAV"), convertingWav());
    EXPECT_EQ(GetFileAttributesW((dir / "HIDDEN.XI").c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), 0u)
        << "the outputs are ordinary files";
}

// Letters beyond ASCII, some outside every ANSI code page: they reach the
// converter through the wide command line and stay intact in the report,
// the output name and the sample name (UTF-8 behind the leading blank).
TEST(WindowsRunTest, NonAsciiNameKeepsItsName) {
    const std::string name = "Grüße-日本.wav";
    const std::string shown = "GRüßE-日本.WAV";
    for (const std::string& pattern : {std::string("*.wav"), std::string("grüße-日本.WAV")}) {
        SCOPED_TRACE(pattern);
        ScratchDir dir;
        writeFile(dir.path / utf8Path(name), convertingWav());
        const RunResult run = runKrivelan(dir.path, {pattern});
        EXPECT_NE(run.output.find(shown), std::string::npos) << run.output;
        ASSERT_EQ(listFolder(dir.path), (std::vector<std::string>{"GRüßE-日本.XI", name}));
        const Bytes xi = readFile(dir.path / utf8Path("GRüßE-日本.XI"));
        ASSERT_GT(xi.size(), 338u);
        EXPECT_EQ(xi[316], ' ');
        EXPECT_EQ(std::string(xi.begin() + 317, xi.begin() + 317 + static_cast<std::ptrdiff_t>(shown.size())), shown);
    }
}

bool hasTemporaryFile(const fs::path& folder) {
    for (const std::string& name : listFolder(folder)) {
        if (name.starts_with(platform::TEMPORARY_PREFIX)) return true;
    }
    return false;
}

// Ctrl+C reaches a console program through its console: the program gets
// one of its own, this test attaches to it for the moment of the key press.
// 8-bit zero bytes reach every level at once, mono ones for the converter and
// stereo ones, mixed to mono, for krivelan-pack: the whole gigabyte is written.
TEST(WindowsRunTest, CtrlCRemovesTheTemporaryFile) {
    const std::uint64_t length = 1ull << 30;
    for (const Program program : {Program::Converter, Program::Pack}) {
        SCOPED_TRACE(program == Program::Pack ? "krivelan-pack" : "krivelan");
        ScratchDir dir;
        WavLayout layout;
        layout.bitsPerSample = 8;
        layout.channels = program == Program::Pack ? 2 : 1;
        writeFile(dir / "BIG.WAV", wavHeader(layout, length - 44));
        fs::resize_file(dir / "BIG.WAV", length);
        const Bytes old = {'o', 'l', 'd'};
        writeFile(dir / "BIG.XI", old);

        ConverterProcess converter = startConverter(
            {.folder = dir.path, .program = program, .arguments = {"BIG.WAV"}, .stdoutTo = ConverterStdout::NewConsole});
        ASSERT_TRUE(converter.started);
        // A first console in a fresh wine prefix can take many seconds to appear.
        const ULONGLONG deadline = GetTickCount64() + 120000;
        while (!hasTemporaryFile(dir.path) && GetTickCount64() < deadline && !converterEnded(converter)) Sleep(1);
        EXPECT_TRUE(hasTemporaryFile(dir.path)) << "the conversion is under way";
        EXPECT_TRUE(pressCtrlC(converter));
        finishConverter(converter);
        EXPECT_FALSE(hasTemporaryFile(dir.path));
        EXPECT_EQ(readFile(dir / "BIG.XI"), old) << "the earlier file stays as it was";
    }
}

// A console without a window, which this process attaches to for as long as
// it lives. A console needs a window of its own only where AllocConsole
// makes it, and wine without a display makes such a console that takes no
// text and cannot be read back; a program started without a window gets a
// console without one, which both can. A command interpreter started so
// holds it, waiting until it is ended.
class WindowlessConsole {
public:
    WindowlessConsole() {
        wchar_t system[MAX_PATH];
        const UINT length = GetSystemDirectoryW(system, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) return;
        const std::wstring interpreter = std::wstring(system) + L"\\cmd.exe";
        std::wstring line = L"cmd.exe /d /c \"pause >nul\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION holder{};
        if (!CreateProcessW(interpreter.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                            nullptr, &startup, &holder)) {
            return;
        }
        holder_ = holder.hProcess;
        CloseHandle(holder.hThread);
        FreeConsole();
        // The console comes into being as the interpreter starts up.
        const ULONGLONG deadline = GetTickCount64() + 60000;
        while (!(attached_ = AttachConsole(holder.dwProcessId)) && GetTickCount64() < deadline &&
               WaitForSingleObject(holder_, 10) == WAIT_TIMEOUT) {
        }
        if (!attached_) return;
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        output_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &inheritable, OPEN_EXISTING, 0, nullptr);
    }
    ~WindowlessConsole() {
        if (output_ != INVALID_HANDLE_VALUE) CloseHandle(output_);
        if (attached_) FreeConsole();
        if (holder_ != nullptr) {
            TerminateProcess(holder_, 0);
            CloseHandle(holder_);
        }
    }
    WindowlessConsole(const WindowlessConsole&) = delete;
    WindowlessConsole& operator=(const WindowlessConsole&) = delete;

    // An inheritable handle of its screen, or INVALID_HANDLE_VALUE.
    HANDLE output() const { return output_; }

private:
    HANDLE holder_ = nullptr;
    bool attached_ = false;
    HANDLE output_ = INVALID_HANDLE_VALUE;
};

// The screen of a console, read back after a run: the characters as UTF-8
// and the attributes, row by row.
struct ConsoleScreen {
    std::vector<std::string> text;
    std::vector<std::vector<WORD>> colours;
};

ConsoleScreen readConsole(HANDLE console) {
    ConsoleScreen screen;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console, &info)) return screen;
    const auto width = static_cast<DWORD>(info.srWindow.Right - info.srWindow.Left + 1);
    for (SHORT y = info.srWindow.Top; y <= info.srWindow.Bottom; ++y) {
        std::wstring characters(static_cast<std::size_t>(width), L' ');
        std::vector<WORD> attributes(static_cast<std::size_t>(width));
        DWORD got = 0;
        ReadConsoleOutputCharacterW(console, characters.data(), width, {info.srWindow.Left, y}, &got);
        ReadConsoleOutputAttribute(console, attributes.data(), width, {info.srWindow.Left, y}, &got);
        characters.erase(characters.find_last_not_of(L' ') + 1);
        std::string line(characters.size() * 3, '\0');
        line.resize(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, characters.data(),
                                                                 static_cast<int>(characters.size()), line.data(),
                                                                 static_cast<int>(line.size()), nullptr, nullptr)));
        screen.text.push_back(line);
        screen.colours.push_back(attributes);
    }
    return screen;
}

// The screen of a fresh console of this process's after a run of program
// on it, read back once the program has ended.
ConsoleScreen screenAfterRun(Program program, const fs::path& folder, const std::vector<std::string>& arguments) {
    const WindowlessConsole console;
    EXPECT_NE(console.output(), INVALID_HANDLE_VALUE) << "a console without a window";
    if (console.output() == INVALID_HANDLE_VALUE) return {};
    ConverterProcess converter = startConverter({.folder = folder, .program = program, .arguments = arguments,
                                                 .stdoutTo = ConverterStdout::Handle, .stdoutHandle = console.output()});
    EXPECT_TRUE(converter.started);
    finishConverter(converter);
    return readConsole(console.output());
}

// On a console the report has its colours and glyphs, and its text is the
// text that a pipe gets.
TEST(WindowsRunTest, ConsoleShowsTheReportInColour) {
    ScratchDir dir;
    writeFile(dir / "PIANO.WAV", convertingWav());
    writeFile(dir / "SILENT.WAV", wav8(std::vector<int>(100, 128)));
    const RunResult plain = runKrivelan(dir.path, {"*.WAV"});
    const std::vector<std::string> plainRows = outputRows(plain.output);
    ASSERT_EQ(plainRows.size(), 5u) << plain.output;

    const ConsoleScreen screen = screenAfterRun(Program::Converter, dir.path, {"*.WAV"});
    ASSERT_GE(screen.text.size(), plainRows.size());
    for (std::size_t row = 0; row < plainRows.size(); ++row) EXPECT_EQ(screen.text[row], plainRows[row]) << row;
    // Cells counted from 0 on the rows of PIANO.WAV and SILENT.WAV, which
    // come in the listing's order.
    const std::size_t piano = plainRows[2].find("PIANO") != std::string::npos ? 2 : 3;
    const std::size_t silent = 5 - piano;
    EXPECT_EQ(screen.colours[piano][4], 7) << "the name in light grey";
    EXPECT_EQ(screen.colours[piano][24], 15) << "the bit depth in white";
    EXPECT_EQ(screen.colours[piano][26], 7) << "its unit in light grey";
    EXPECT_EQ(screen.colours[silent][53], 12) << "the refusal in light red";
}

// krivelan-pack's rows on a console: the change below a changed file's line
// in light grey (behind that line's white number), the reason a file cannot
// be decoded in light red.
TEST(WindowsRunTest, ConsoleShowsKrivelanPacksRowsInColour) {
    ScratchDir dir;
    writeFile(dir / "ADPCM.WAV", adpcmWav());
    WavLayout stereo;
    stereo.channels = 2;
    stereo.data = samples16({-1, -1, -1, -1, 3000, 3000, 4000, 4000});
    writeFile(dir / "STEREO.WAV", buildWav(stereo));
    const std::vector<std::string> plainRows = outputRows(runKrivelanPack(dir.path, {"*.WAV"}).output);
    ASSERT_EQ(plainRows.size(), 6u);
    EXPECT_EQ(plainRows[2], "    ADPCM.WAV    ──→   ADPCM cannot be decoded!");
    EXPECT_EQ(plainRows[4], "                       stereo: mixed to mono 16-bit");

    const ConsoleScreen screen = screenAfterRun(Program::Pack, dir.path, {"*.WAV"});
    ASSERT_GE(screen.text.size(), plainRows.size());
    for (std::size_t row = 0; row < plainRows.size(); ++row) EXPECT_EQ(screen.text[row], plainRows[row]) << row;
    EXPECT_EQ(screen.colours[2][4], 7) << "the name in light grey";
    EXPECT_EQ(screen.colours[2][23], 12) << "the reason in light red";
    EXPECT_EQ(screen.colours[3][73], 15) << "the number of samples cut in white";
    EXPECT_EQ(screen.colours[4][23], 7) << "the change in light grey";
    EXPECT_EQ(screen.colours[4][50], 7) << "to its end";
}

}  // namespace
