// The steps of writing an output through a temporary file, the same on every
// system: where the system has them, a file without a name, which takes its
// final name once complete if nothing stands there; otherwise a fresh name in
// the current directory, the file renamed over its final name once complete,
// and removed instead when it failed or that name is the input. An interrupt
// never finds a temporary file that is not recorded for it to remove. Each
// system's layer supplies the calls.
#include <charconv>
#include <iterator>
#include <optional>

#include "platform/system_files.h"
#include "platform/temporary_name.h"

namespace platform {
namespace {

// Interrupts wait while a temporary file and its record may disagree.
struct InterruptsHeld {
    InterruptsHeld() { files::holdInterrupts(); }
    ~InterruptsHeld() { files::releaseInterrupts(); }
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

// Names already taken (a leftover of a process with the same id, a planted
// link) are skipped for the next one.
constexpr int CREATE_ATTEMPTS = 1000;

// Gives the output the first free temporary name through claim (which
// creates a file under it, or names the unnamed output so), recorded for an
// interrupt to remove.
bool claimTemporaryName(OutputFile& file, files::Creation (*claim)(OutputFile&)) {
    static unsigned counter = 0;
    const InterruptsHeld held;
    for (int attempt = 0; attempt < CREATE_ATTEMPTS; ++attempt) {
        file.temporaryName = temporaryName(counter++);
        const files::Creation creation = claim(file);
        if (creation == files::Creation::NameTaken) continue;
        if (creation == files::Creation::Failed) return false;
        files::rememberTemporary(file.temporaryName.view());
        return true;
    }
    return false;
}

// An output without a name has an empty temporary name.
bool isUnnamed(const OutputFile& file) { return file.temporaryName.length == 0; }

bool openTemporary(OutputFile& file) {
    if (!files::isLocalName(file.finalName.view())) return false;
    file.temporaryName = {};
    return files::createUnnamed(file) || claimTemporaryName(file, files::createExclusive);
}

files::Creation nameAsTemporary(OutputFile& file) { return files::nameUnnamed(file, file.temporaryName.view()); }

// A complete unnamed output takes its final name where nothing stands there,
// and is closed only then, since closing it would drop it; a close that
// fails takes the name away again. Where something stands there (which may
// be the input), it gets a temporary name instead and is placed as a named
// one: nullopt. A failed output is dropped by closing it.
std::optional<bool> placeUnnamed(OutputFile& file, const FileIdentity& input) {
    files::Creation naming = files::Creation::Failed;
    if (!file.failed) naming = files::nameUnnamed(file, file.finalName.view());
    if (naming == files::Creation::NameTaken && claimTemporaryName(file, nameAsTemporary)) return std::nullopt;
    const bool closed = files::closeOutputHandle(file);
    file.handle = -1;
    if (!closed) file.failed = true;
    if (naming == files::Creation::Created && !closed) files::removeStaleFile(file.finalName.view(), input);
    return naming == files::Creation::Created && closed;
}

// Closes the handle first: a failing close may mean lost data.
bool placeTemporary(OutputFile& file, const FileIdentity& input) {
    if (isUnnamed(file)) {
        const std::optional<bool> placed = placeUnnamed(file, input);
        if (placed) return *placed;
    }
    const InterruptsHeld held;
    if (!files::closeOutputHandle(file)) file.failed = true;
    const bool placed =
        !file.failed && !files::namesInput(file.finalName.view(), input) && files::renameOverFinal(file);
    if (!placed) files::deleteTemporaryFile(file);
    files::forgetTemporary();
    file.handle = -1;
    return placed;
}

// An unnamed output goes with its handle.
void removeTemporary(OutputFile& file) {
    const InterruptsHeld held;
    files::closeOutputHandle(file);
    if (!isUnnamed(file)) files::deleteTemporaryFile(file);
    files::forgetTemporary();
    file.handle = -1;
}

void removeStale(const OutputFile&, std::string_view name, const FileIdentity& input) {
    files::removeStaleFile(name, input);
}

void append(NameText& name, std::string_view text) {
    for (const char c : text) {
        if (name.length < name.bytes.size()) name.bytes[name.length++] = c;
    }
}

void appendNumber(NameText& name, std::uint64_t number) {
    char digits[20];
    const char* const end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    append(name, {digits, static_cast<std::size_t>(end - digits)});
}

}  // namespace

NameText temporaryName(unsigned number) {
    NameText name;
    append(name, TEMPORARY_PREFIX);
    appendNumber(name, files::processId());
    append(name, "-");
    appendNumber(name, number);
    append(name, TEMPORARY_SUFFIX);
    return name;
}

const OutputTarget SYSTEM_OUTPUT = {openTemporary, files::writeAll, placeTemporary, removeTemporary, removeStale};

}  // namespace platform
