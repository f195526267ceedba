// Files of the web edition: the inputs are the files the user picked, read
// slice by slice as the pipeline asks; the outputs are XI files that the page
// holds until the user saves them. The picked folder is the current
// directory, so the rules of the other systems hold here too: nothing
// partial is ever held, an output never takes the name of its own input or
// of a subfolder, and a file that is not converted lets go of an XI file of
// its name made earlier in the run. (The picked files themselves are never
// changed; a stale XI file among them stays.)
#include <algorithm>
#include <climits>

#include "platform/platform.h"
#include "platform/system_files.h"
#include "platform/web/host.h"
#include "platform/web/layer.h"

namespace platform {
namespace {

int lengthOf(std::string_view text) { return static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX)); }

// The picked file of that name at the top of the folder, or -1.
int topLevelFile(std::string_view name) { return hostFindFile(name.data(), lengthOf(name)); }

bool namesFolder(std::string_view name) { return hostIsFolder(name.data(), lengthOf(name)) != 0; }

}  // namespace

std::size_t files::readAt(const InputFile& file, std::uint8_t* buffer, std::size_t count, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < count) {
        const int wanted = static_cast<int>(std::min<std::size_t>(count - done, 1u << 30));
        const int got = hostRead(static_cast<int>(file.handle), static_cast<double>(offset + done), buffer + done, wanted);
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool files::writeAll(const OutputFile& file, const std::uint8_t* bytes, std::size_t count) {
    return hostWriteOutput(static_cast<int>(file.handle), bytes, static_cast<int>(count)) != 0;
}

bool openInput(InputFile& file, std::string_view directory, std::string_view name) {
    files::resetInput(file);
    char path[NAME_CAPACITY * 2];
    directory = web::hostDirectory(directory);
    if (name.empty() || directory.size() + name.size() > sizeof path) return false;
    const auto end = std::copy(name.begin(), name.end(), std::copy(directory.begin(), directory.end(), path));
    const int index = hostFindFile(path, static_cast<int>(end - path));
    if (index < 0) return false;
    openInputFrom(file, files::SYSTEM_INPUT, index, static_cast<std::uint64_t>(hostFileSize(index)),
                  {0, static_cast<std::uint64_t>(index) + 1, true});
    hostOpenInput(index);
    return true;
}

void files::closeHandle(const InputFile& file) { hostCloseInput(static_cast<int>(file.handle)); }

bool files::isLocalName(std::string_view name) { return name.find('/') == std::string_view::npos; }

// An output is held by the host under a number of its own until it is
// placed, so its temporary name names nothing here.
files::Creation files::createExclusive(OutputFile& file) {
    file.handle = hostBeginOutput();
    return Creation::Created;
}

// The host holds every output by its number: none needs to be without a name.
bool files::createUnnamed(OutputFile&) { return false; }
files::Creation files::nameUnnamed(OutputFile&, std::string_view) { return Creation::Failed; }

bool files::closeOutputHandle(OutputFile&) { return true; }

bool files::renameOverFinal(OutputFile& file) {
    const std::string_view name = file.finalName.view();
    return !namesFolder(name) && hostPlaceOutput(static_cast<int>(file.handle), name.data(), lengthOf(name)) != 0;
}

void files::deleteTemporaryFile(OutputFile& file) { hostDropOutput(static_cast<int>(file.handle)); }

bool files::namesInput(std::string_view name, const FileIdentity& input) {
    const int index = topLevelFile(name);
    return input.known && index >= 0 && static_cast<std::uint64_t>(index) + 1 == input.index;
}

// One run per worker: no other process makes outputs beside this one.
std::uint64_t files::processId() { return 0; }

void files::removeStaleFile(std::string_view name, const FileIdentity& input) {
    if (!namesInput(name, input)) hostRemoveOutput(name.data(), lengthOf(name));
}

}  // namespace platform
