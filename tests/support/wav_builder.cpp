#include "support/wav_builder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#ifndef KRIVELAN_BINARY
#define KRIVELAN_BINARY "krivelan"
#endif

void appendU16(Bytes& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void appendU32(Bytes& bytes, std::uint32_t value) {
    appendU16(bytes, value & 0xFFFF);
    appendU16(bytes, value >> 16);
}

void appendText(Bytes& bytes, const std::string& text) { bytes.insert(bytes.end(), text.begin(), text.end()); }

static void appendChunk(Bytes& bytes, const std::string& id, const Bytes& body, bool pad,
                        std::optional<std::uint32_t> sizeField = std::nullopt) {
    appendText(bytes, id);
    appendU32(bytes, sizeField.value_or(static_cast<std::uint32_t>(body.size())));
    bytes.insert(bytes.end(), body.begin(), body.end());
    if (pad && body.size() % 2 == 1) bytes.push_back(0);
}

Bytes buildWav(const WavLayout& layout) {
    Bytes bytes;
    appendText(bytes, "RIFF");
    appendU32(bytes, 0);
    appendText(bytes, "WAVE");
    Bytes format;
    appendU16(format, layout.formatTag);
    appendU16(format, layout.channels);
    appendU32(format, static_cast<std::uint32_t>(layout.sampleRate));
    const std::uint16_t align =
        layout.blockAlign.value_or(static_cast<std::uint16_t>(layout.channels * ((layout.bitsPerSample + 7) / 8)));
    appendU32(format, static_cast<std::uint32_t>(layout.sampleRate) * align);
    appendU16(format, align);
    appendU16(format, layout.bitsPerSample);
    format.resize(layout.fmtSize, 0);
    appendChunk(bytes, "fmt ", format, layout.padOddChunks);
    for (const Chunk& chunk : layout.chunksBefore) appendChunk(bytes, chunk.id, chunk.body, layout.padOddChunks);
    appendChunk(bytes, "data", layout.data, layout.padOddChunks, layout.dataSizeField);
    for (const Chunk& chunk : layout.chunksAfter) appendChunk(bytes, chunk.id, chunk.body, layout.padOddChunks);
    const std::uint32_t riffSize = layout.riffSizeField.value_or(static_cast<std::uint32_t>(bytes.size() - 8));
    for (std::size_t i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
    return bytes;
}

Bytes samples8(const std::vector<int>& values) {
    Bytes bytes;
    for (int value : values) bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

Bytes samples16(const std::vector<int>& values) {
    Bytes bytes;
    for (int value : values) appendU16(bytes, static_cast<std::uint16_t>(value));
    return bytes;
}

Bytes wav8(const std::vector<int>& samples, std::int32_t rate) {
    WavLayout layout;
    layout.bitsPerSample = 8;
    layout.sampleRate = rate;
    layout.data = samples8(samples);
    return buildWav(layout);
}

Bytes wav16(const std::vector<int>& samples, std::int32_t rate) {
    WavLayout layout;
    layout.sampleRate = rate;
    layout.data = samples16(samples);
    return buildWav(layout);
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
#ifdef _WIN32
    // Windows refuses to remove read-only files.
    const std::filesystem::recursive_directory_iterator end;
    for (std::filesystem::recursive_directory_iterator entry(path, ignored); entry != end; entry.increment(ignored)) {
        SetFileAttributesW(entry->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
#endif
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path, ignored);
}

#ifdef _WIN32

namespace {

std::wstring wideText(const std::string& text) {
    std::wstring wide(text.size(), L'\0');
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                          static_cast<int>(wide.size()));
    wide.resize(units > 0 ? static_cast<std::size_t>(units) : 0);
    return wide;
}

// One argument as CommandLineToArgvW reads it back: quoted, with the
// backslashes ahead of a quote (or of the closing quote) doubled.
void appendQuoted(std::wstring& line, const std::wstring& argument) {
    line += L" \"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

// The inherited environment with entries ahead of it, which wins over later
// entries of the same name.
std::wstring environmentBlock(const std::vector<std::string>& entries) {
    std::wstring block;
    for (const std::string& entry : entries) block += wideText(entry) + L'\0';
    wchar_t* inherited = GetEnvironmentStringsW();
    for (const wchar_t* at = inherited; *at != L'\0'; at += std::wcslen(at) + 1) block += std::wstring(at) + L'\0';
    FreeEnvironmentStringsW(inherited);
    return block + L'\0';
}

// Made absolute at start, before any test changes the current directory: a
// path of the build machine such as /build/krivelan.exe (under wine) would
// otherwise name a file on another drive.
const std::filesystem::path CONVERTER = std::filesystem::absolute(KRIVELAN_BINARY);

}  // namespace

ScratchDir::ScratchDir() {
    wchar_t temporary[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temporary);
    if (length == 0 || length > MAX_PATH) throw std::runtime_error("GetTempPathW failed");
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::filesystem::path candidate =
            std::filesystem::path(temporary) / ("krivelan-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                                                std::to_string(counter++));
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            path = candidate;
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    throw std::runtime_error("cannot create a scratch folder");
}

RunResult runKrivelan(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) throw std::runtime_error("CreatePipe failed");
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    const HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                   OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    const std::wstring program = CONVERTER.wstring();
    std::wstring line = L"\"" + program + L"\"";
    for (const std::string& argument : arguments) appendQuoted(line, wideText(argument));
    std::wstring block = environmentBlock(environment);
    PROCESS_INFORMATION child{};
    const bool started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                        CREATE_UNICODE_ENVIRONMENT, block.data(), folder.c_str(), &startup, &child);
    CloseHandle(writeEnd);
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
    RunResult result;
    if (!started) {
        CloseHandle(readEnd);
        return result;
    }
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) result.output.append(buffer, got);
    CloseHandle(readEnd);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    result.exitStatus = static_cast<int>(status);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return result;
}

#else

ScratchDir::ScratchDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "krivelan-test-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = templ;
}

RunResult runKrivelan(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        if (chdir(folder.c_str()) != 0) _exit(127);
        std::vector<std::string> entries = environment;
        for (std::string& entry : entries) putenv(entry.data());
        std::vector<char*> argv;
        std::string program = KRIVELAN_BINARY;
        argv.push_back(program.data());
        std::vector<std::string> copies = arguments;
        for (std::string& argument : copies) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    RunResult result;
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

#endif

std::vector<std::string> listFolder(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
#ifdef _WIN32
        // Windows names are wide; the tests compare UTF-8.
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
#else
        names.push_back(entry.path().filename());
#endif
    }
    std::sort(names.begin(), names.end());
    return names;
}
