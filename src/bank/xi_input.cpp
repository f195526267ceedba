#include "bank/xi_input.h"

#include <algorithm>
#include <cstdint>

#include "little_endian.h"

namespace bank {
namespace {

// Either name fits whole: the converter has cut the WAV file's name between
// two characters to fit the sample name.
static_assert(xi::INSTRUMENT_NAME_SIZE <= xm::INSTRUMENT_NAME_SIZE && xi::SAMPLE_NAME_SIZE <= xm::INSTRUMENT_NAME_SIZE);

bool hasSignature(const XiHeader& header, std::size_t got) {
    const auto* signature = reinterpret_cast<const char*>(header.bytes.data() + xi::SIGNATURE);
    return got > xi::SEPARATOR && std::string_view(signature, xi::SIGNATURE_SIZE) == xi::SIGNATURE_TEXT &&
           header.bytes[xi::SEPARATOR] == xi::SEPARATOR_BYTE;
}

// The text of a name field: up to its first zero byte, without trailing blanks.
std::string_view fieldText(const XiHeader& header, std::size_t offset, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(header.bytes.data() + offset), size);
    text = text.substr(0, text.find('\0'));
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

std::string_view headerProblem(const XiHeader& header, std::size_t got, std::uint64_t fileLength) {
    // Less than the file holds up to there: the read failed.
    if (got < std::min<std::uint64_t>(fileLength, XI_HEADER_SIZE)) return "can't read XI file";
    if (!hasSignature(header, got)) return "not an XI file";
    if (got < xi::INSTRUMENT_PART_SIZE) return "XI file cut short";
    if (loadU16(&header.bytes[xi::VERSION]) != xi::VERSION_0102) return "not an XI file of version 0x0102";
    // The count comes before the first sample header: a file of no sample
    // may end right behind it, and is whole.
    const std::uint16_t samples = loadU16(&header.bytes[xi::SAMPLE_COUNT]);
    if (samples < 1 || samples > xi::MAX_SAMPLES) return "not an XI file with 1 to 16 samples";
    if (got < XI_HEADER_SIZE) return "XI file cut short";
    return {};
}

// The headers of the samples behind the first, read into xi.
std::string_view laterHeadersProblem(XiInput& xi, platform::InputFile& input) {
    const std::size_t wanted = (xi.sampleCount - 1u) * xi::SAMPLE_HEADER_SIZE;
    const std::size_t got = platform::readInput(input, xi.laterSamples.data(), wanted);
    if (got == wanted) return {};
    return xi.fileLength < xi::headerSizeFor(xi.sampleCount) ? "XI file cut short" : "can't read XI file";
}

std::uint64_t sampleBytesOf(const XiInput& xi) {
    std::uint64_t bytes = 0;
    for (std::size_t k = 0; k < xi.sampleCount; ++k) bytes += loadU32(sampleHeader(xi, k));
    return bytes;
}

}  // namespace

void readXiInput(XiInput& xi, platform::InputFile& input) {
    xi.header.bytes.fill(0);
    xi.laterSamples.fill(0);
    xi.sampleCount = 0;
    xi.sampleBytes = 0;
    xi.fileLength = platform::inputLength(input);
    platform::seekInput(input, 0);
    const std::size_t got = platform::readInput(input, xi.header.bytes.data(), XI_HEADER_SIZE);
    xi.problem = headerProblem(xi.header, got, xi.fileLength);
    if (!xi.problem.empty()) return;
    xi.sampleCount = loadU16(&xi.header.bytes[xi::SAMPLE_COUNT]);
    xi.problem = laterHeadersProblem(xi, input);
    if (!xi.problem.empty()) return;
    xi.sampleBytes = sampleBytesOf(xi);
    if (xi.sampleBytes > xi.fileLength - xi::headerSizeFor(xi.sampleCount)) xi.problem = "XI file cut short";
}

const std::uint8_t* sampleHeader(const XiInput& xi, std::size_t index) {
    if (index == 0) return xi.header.bytes.data() + xi::sampleHeaderAt(0);
    return xi.laterSamples.data() + (index - 1) * xi::SAMPLE_HEADER_SIZE;
}

InstrumentName instrumentName(const XiHeader& header) {
    std::string_view name = fieldText(header, xi::INSTRUMENT_NAME, xi::INSTRUMENT_NAME_SIZE);
    if (name.empty()) {
        name = fieldText(header, xi::SAMPLE_NAME, xi::SAMPLE_NAME_SIZE);
        if (name.starts_with(' ')) name.remove_prefix(1);
    }
    InstrumentName result;
    result.assign(name);
    return result;
}

}  // namespace bank
