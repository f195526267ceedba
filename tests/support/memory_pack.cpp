#include "support/memory_pack.h"

#include <type_traits>

#include "support/memory_files.h"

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
    file.source = watch.wrapped;
    pack.copyReadPastFile = watch.pastEnd;
    return result;
}

}  // namespace

void packInMemory(MemoryPack& pack, platform::InputFile& file, const Settings& settings) {
    platform::closeInput(pack.copy);
    pack.job = ConversionJob{};
    pack.job.foundName.assign("PACK.WAV");
    pack.job.realName.assign("PACK.WAV");
    pack.result = FileResult{};
    pack.copyReadPastFile = false;
    platform::OutputFile output = memoryOutput(pack.xi);
    pack.xi.clear();
    pack.prepared = prepare::prepareFile(pack.preparation, file, pack.copy);
    if (pack.prepared == prepare::Prepared::AsIs) pack.result = convertOpenedFile(pack.job, settings, file, output);
    if (pack.prepared == prepare::Prepared::Changed) pack.result = convertCopy(pack, file, settings, output);
}
