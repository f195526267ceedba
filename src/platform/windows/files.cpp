// Windows files: inputs opened for reading only, outputs written to a
// temporary file in the current directory and moved over their final name
// when complete.
#include <algorithm>

#include "platform/platform.h"
#include "platform/system_files.h"
#include "platform/windows/layer.h"

namespace platform {

using windows::WidePath;
using windows::fromHandle;
using windows::toHandle;

namespace {

FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow, true};
}

bool sameFile(const BY_HANDLE_FILE_INFORMATION& info, const FileIdentity& identity) {
    const FileIdentity found = identityOf(info);
    return identity.known && found.device == identity.device && found.index == identity.index;
}

// Opens the entry itself, never what a link points at, just to look at it
// (and, with DELETE in access, to remove it).
HANDLE openEntry(const WidePath& path, DWORD access) {
    return CreateFileW(path.text, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// One ReadFile or WriteFile call moves at most a DWORD's worth; larger
// requests take turns.
constexpr std::size_t LARGEST_TRANSFER = 1u << 30;

}  // namespace

bool windows::writeAllTo(HANDLE handle, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        DWORD put = 0;
        const DWORD wanted = static_cast<DWORD>(std::min(count, LARGEST_TRANSFER));
        if (!WriteFile(handle, bytes, wanted, &put, nullptr) || put == 0) return false;
        bytes += put;
        count -= put;
    }
    return true;
}

std::size_t files::readAt(const InputFile& file, std::uint8_t* buffer, std::size_t count, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < count) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset + done);
        at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
        DWORD got = 0;
        const DWORD wanted = static_cast<DWORD>(std::min(count - done, LARGEST_TRANSFER));
        if (!ReadFile(toHandle(file.handle), buffer + done, wanted, &got, &at) || got == 0) break;
        done += got;
    }
    return done;
}

bool files::writeAll(const OutputFile& file, const std::uint8_t* bytes, std::size_t count) {
    return windows::writeAllTo(toHandle(file.handle), bytes, count);
}

// ---- inputs

bool openInput(InputFile& file, std::string_view directory, std::string_view name) {
    files::resetInput(file);
    WidePath path;
    if (name.empty() || !windows::makePath(path, directory, name)) return false;
    // Opening a directory without backup semantics fails; a device opens but
    // is no disk file and is closed again unread.
    const HANDLE handle = CreateFileW(path.text, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(handle);
        return false;
    }
    openInputFrom(file, files::SYSTEM_INPUT, fromHandle(handle),
                  (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow, identityOf(info));
    return true;
}

void files::closeHandle(const InputFile& file) { CloseHandle(toHandle(file.handle)); }

// ---- outputs

bool files::isLocalName(std::string_view name) {
    WidePath path;
    return windows::makeLocalName(path, name);
}

files::Creation files::createExclusive(OutputFile& file) {
    WidePath path;
    if (!windows::makeLocalName(path, file.temporaryName.view())) return Creation::Failed;
    // Sharing delete lets the control handler remove the file while it is open.
    const HANDLE handle = CreateFileW(path.text, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_FILE_EXISTS ? Creation::NameTaken : Creation::Failed;  // also a directory
    }
    file.handle = fromHandle(handle);
    return Creation::Created;
}

// Windows has no files without a name: every output has a temporary name.
bool files::createUnnamed(OutputFile&) { return false; }
files::Creation files::nameUnnamed(OutputFile&, std::string_view) { return Creation::Failed; }

bool files::closeOutputHandle(OutputFile& file) { return CloseHandle(toHandle(file.handle)) != 0; }

// Moving replaces a file or a link of the final name itself; a directory of
// that name makes it fail.
bool files::renameOverFinal(OutputFile& file) {
    WidePath temporary;
    WidePath final;
    return windows::makeLocalName(temporary, file.temporaryName.view()) &&
           windows::makeLocalName(final, file.finalName.view()) &&
           MoveFileExW(temporary.text, final.text, MOVEFILE_REPLACE_EXISTING);
}

void files::deleteTemporaryFile(OutputFile& file) {
    WidePath path;
    if (windows::makeLocalName(path, file.temporaryName.view())) DeleteFileW(path.text);
}

bool files::namesInput(std::string_view name, const FileIdentity& input) {
    WidePath path;
    if (!windows::makeLocalName(path, name)) return false;
    const HANDLE entry = openEntry(path, FILE_READ_ATTRIBUTES);
    if (entry == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool same = GetFileInformationByHandle(entry, &info) && sameFile(info, input);
    CloseHandle(entry);
    return same;
}

std::uint64_t files::processId() { return GetCurrentProcessId(); }

void files::removeStaleFile(std::string_view name, const FileIdentity& input) {
    WidePath path;
    if (!windows::makeLocalName(path, name)) return;
    // The entry is examined and removed through one handle, so that what is
    // removed is what was examined.
    const HANDLE entry = openEntry(path, DELETE | FILE_READ_ATTRIBUTES);
    if (entry == INVALID_HANDLE_VALUE) return;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(entry, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        !sameFile(info, input)) {
        FILE_DISPOSITION_INFO disposition{TRUE};
        SetFileInformationByHandle(entry, FileDispositionInfo, &disposition, sizeof disposition);
    }
    CloseHandle(entry);
}

}  // namespace platform
