// Runs krivelan-pack's steps on one in-memory input, into memory: the
// preparing stage, the loop and root note the file stores (as with
// --stored), then the converter's pipeline on the file as it is or on its
// copy. The first byte chooses the settings, as in fuzz_pipeline; the rest
// is the file. Traps where an invariant breaks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_input.h"
#include "little_endian.h"
#include "platform/platform.h"
#include "support/memory_files.h"
#include "support/memory_pack.h"
#include "xi_layout.h"

namespace {

void require(bool invariant) {
    if (!invariant) __builtin_trap();
}

// The copy delivers exactly its length, every byte of it, and nothing beyond.
void checkCopyLength(platform::InputFile& copy) {
    static std::vector<std::uint8_t> bytes;
    const std::uint64_t length = platform::inputLength(copy);
    bytes.resize(static_cast<std::size_t>(length) + 1);
    platform::seekInput(copy, 0);
    require(platform::readInput(copy, bytes.data(), bytes.size()) == length);
    require(!copy.readFailed);
    require(loadU32(bytes.data() + 4) == length - 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Settings settings = fuzzSettings(data[0]);

    static MemoryPack pack;
    platform::InputFile file;
    openMemoryInput(file, {data + 1, size - 1});
    packInMemory(pack, file, settings, {.storedData = true, .nameNotes = true});
    const FileOutcome outcome = pack.result.outcome;
    switch (pack.prepared) {
        case prepare::Prepared::NotSound: require(pack.xi.empty()); break;
        case prepare::Prepared::Refused: require(pack.preparation.refusal.length > 0 && pack.xi.empty()); break;
        case prepare::Prepared::AsIs: require(pack.result.reported); break;
        case prepare::Prepared::Changed:
            // The converter takes every copy, and reads it to its end without a failure.
            require(pack.result.reported && outcome != FileOutcome::WavRefused);
            require(outcome != FileOutcome::CantRead && !pack.copyReadPastFile);
            checkCopyLength(pack.copy);
            break;
    }
    // A written XI file announces exactly the data that follow its header,
    // and a stored loop lies within them.
    if (!pack.xi.empty()) {
        require(pack.xi.size() >= XI_HEADER_SIZE);
        require(loadU32(pack.xi.data() + xi::SAMPLE_LENGTH) == pack.xi.size() - XI_HEADER_SIZE);
    }
    require(loopFitsSample(pack, settings));
    const prepare::SamplerData& stored = pack.sampler.stored;
    require(!stored.hasNote || stored.note < 128);
    require(stored.loopLeftOut.empty() || stored.loop.kind == LoopKind::None);
    platform::closeInput(pack.copy);
    platform::closeInput(file);
    return 0;
}
