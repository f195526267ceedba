#include "support/wav_builder.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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

Bytes buildWav(const WavSpec& spec) {
    Bytes bytes;
    appendText(bytes, "RIFF");
    appendU32(bytes, 0);
    appendText(bytes, "WAVE");
    Bytes format;
    appendU16(format, spec.formatTag);
    appendU16(format, spec.channels);
    appendU32(format, static_cast<std::uint32_t>(spec.sampleRate));
    const std::uint16_t align =
        spec.blockAlign.value_or(static_cast<std::uint16_t>(spec.channels * ((spec.bitsPerSample + 7) / 8)));
    appendU32(format, static_cast<std::uint32_t>(spec.sampleRate) * align);
    appendU16(format, align);
    appendU16(format, spec.bitsPerSample);
    format.resize(spec.fmtSize, 0);
    appendChunk(bytes, "fmt ", format, spec.padOddChunks);
    for (const Chunk& chunk : spec.chunksBefore) appendChunk(bytes, chunk.id, chunk.body, spec.padOddChunks);
    appendChunk(bytes, "data", spec.data, spec.padOddChunks, spec.dataSizeField);
    for (const Chunk& chunk : spec.chunksAfter) appendChunk(bytes, chunk.id, chunk.body, spec.padOddChunks);
    const std::uint32_t riffSize = spec.riffSizeField.value_or(static_cast<std::uint32_t>(bytes.size() - 8));
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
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
    WavSpec spec;
    spec.bitsPerSample = 8;
    spec.sampleRate = rate;
    spec.data = samples8(samples);
    return buildWav(spec);
}

Bytes wav16(const std::vector<int>& samples, std::int32_t rate) {
    WavSpec spec;
    spec.sampleRate = rate;
    spec.data = samples16(samples);
    return buildWav(spec);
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

ScratchDir::ScratchDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "krivelan-test-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = templ;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path, ignored);
}

RunResult runKrivelan(const std::filesystem::path& folder, const std::vector<std::string>& arguments) {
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

std::vector<std::string> listFolder(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}
