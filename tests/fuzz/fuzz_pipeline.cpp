// Runs the whole per-file pipeline (WAV checks, loop detection, trim, header,
// writer) on one in-memory input, into memory. The first byte chooses the settings: idiot
// mode or a percentage; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver/batch.h"
#include "fuzz_input.h"
#include "little_endian.h"
#include "platform/platform.h"
#include "support/memory_files.h"
#include "xi/xi_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Settings settings = fuzzSettings(data[0]);

    static ConversionJob job;
    job = ConversionJob{};
    job.foundName.assign("FUZZ.WAV");
    job.realName.assign("FUZZ.WAV");
    platform::InputFile input;
    openMemoryInput(input, {data + 1, size - 1});
    static std::vector<std::uint8_t> sink;
    sink.clear();
    platform::OutputFile output = memoryOutput(sink);
    convertOpenedFile(job, settings, input, output);
    platform::closeInput(input);

    // A written XI file announces exactly the data that follow its header.
    if (sink.size() >= XI_HEADER_SIZE && loadU32(sink.data() + xi::SAMPLE_LENGTH) != sink.size() - XI_HEADER_SIZE) {
        __builtin_trap();
    }
    return 0;
}
