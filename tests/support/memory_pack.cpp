/*
 * Prepares an open file, converts it or its copy, and leaves the job, the outcome and the XI bytes
 * in the pack for a test to check. Only a file found AsIs or Changed reaches the converter; for
 * Changed, the file's source is wrapped meanwhile to record reads past its end. loopFitsSample
 * then compares the loop in the XI bytes with the job's, so it needs the settings of that pack.
 */
#include "support/memory_pack.h"

#include <type_traits>

#include "little_endian.h"
#include "support/memory_files.h"
#include "xi_layout.h"

namespace {

// The file's source while the converter reads the copy, which reads the
// file straight from its source: every read must lie within the file.
struct WatchedReads {
    platform::InputSource calls;  // first, so that file.source leads back here
    const platform::InputSource* wrapped;
    bool pastEnd = false;
};
static_assert(std::is_standard_layout_v<WatchedReads>);

WatchedReads& watchOf(const platform::InputFile& file) {
    return *reinterpret_cast<WatchedReads*>(const_cast<platform::InputSource*>(file.source));
}

std::size_t readWatched(const platform::InputFile& file, std::uint8_t* buffer, std::size_t count,
                        std::uint64_t offset) {
    WatchedReads& watch = watchOf(file);
    if (offset > file.length || count > file.length - offset) watch.pastEnd = true;
    return watch.wrapped->readAt(file, buffer, count, offset);
}

void closeWatched(const platform::InputFile& file) { watchOf(file).wrapped->close(file); }

FileResult convertCopy(MemoryPack& pack, platform::InputFile& file, const Settings& settings,
                       platform::OutputFile& output) {
    WatchedReads watch{{readWatched, closeWatched}, file.source};
    file.source = &watch.calls;
    const FileResult result = convertOpenedFile(pack.job, settings, pack.copy, output);
    // The watch lives on this stack frame while the file stays open for the caller, so the file
    // must not keep pointing at it.
    file.source = watch.wrapped;
    pack.copyReadPastFile = watch.pastEnd;
    return result;
}

}  // namespace

void packInMemory(MemoryPack& pack, platform::InputFile& file, const Settings& settings,
                  const PackOptions& options) {
    platform::closeInput(pack.copy);
    pack.job = ConversionJob{};
    pack.job.foundName.assign("PACK.WAV");
    pack.job.realName.assign("PACK.WAV");
    pack.result = FileResult{};
    pack.copyReadPastFile = false;
    platform::OutputFile output = memoryOutput(pack.xi);
    // A file that is not converted never creates the output, so without this the previous pack's
    // bytes would remain.
    pack.xi.clear();
    pack.prepared = prepare::prepareFile(pack.preparation, file, pack.copy);
    pack.sampler = SamplerChoice{};
    if (pack.prepared == prepare::Prepared::AsIs || pack.prepared == prepare::Prepared::Changed) {
        const std::uint64_t frames = prepare::dataFrames(pack.preparation, pack.prepared, file);
        chooseSamplerData(pack.job, options, file, frames, pack.sampler);
    }
    if (pack.prepared == prepare::Prepared::AsIs) pack.result = convertOpenedFile(pack.job, settings, file, output);
    if (pack.prepared == prepare::Prepared::Changed) pack.result = convertCopy(pack, file, settings, output);
}

bool loopFitsSample(const MemoryPack& pack, const Settings& settings) {
    if (pack.xi.size() < XI_HEADER_SIZE) return true;
    const std::uint8_t type = pack.xi[xi::SAMPLE_TYPE];
    const std::uint32_t width = (type & 16u) != 0 ? 2 : 1;
    const std::uint32_t length = loadU32(pack.xi.data() + xi::SAMPLE_LENGTH);
    const std::uint32_t start = loadU32(pack.xi.data() + xi::LOOP_START);
    const std::uint32_t loopLength = loadU32(pack.xi.data() + xi::LOOP_LENGTH);
    const StoredLoop& loop = pack.job.storedLoop;
    if (loop.kind == LoopKind::None) return (type & 3u) <= 1;
    const std::uint32_t kind = loop.kind == LoopKind::Forward ? 1 : 2;
    // Offsets and lengths are in bytes, so both must be whole samples. Testing start <= length
    // first keeps length - start from wrapping: with length 100 and start 40, a loop of up to 60
    // fits.
    const bool inSample = start % width == 0 && loopLength % width == 0 && loopLength >= width &&
                          start <= length && loopLength <= length - start;
    // The sum cannot overflow here, as inSample has already bounded it by length.
    return (type & 3u) == kind && inSample && (settings.idiotMode || start + loopLength == length);
}
