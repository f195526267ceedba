/*
 * Makes a folder of its own under the temporary folder and deletes it with the object, and lists
 * folders for comparison. Creating throws when no folder can be had, while cleaning up ignores
 * errors. Windows builds the name from process id and counter; elsewhere mkdtemp picks it.
 */
#include "support/scratch_dir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

ScratchDir::~ScratchDir() {
    // Takes the errors of the calls below, since an exception leaving a destructor would end the
    // test program.
    std::error_code ignored;
#ifdef _WIN32
    // Windows refuses to remove read-only files.
    const std::filesystem::recursive_directory_iterator end;
    for (std::filesystem::recursive_directory_iterator entry(path, ignored); entry != end; entry.increment(ignored)) {
        SetFileAttributesW(entry->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
#endif
    // A test may have taken away its folder's permissions, and without them the entries could not
    // be listed or removed.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path, ignored);
}

#ifdef _WIN32

ScratchDir::ScratchDir() {
    wchar_t temporary[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temporary);
    // GetTempPathW returns 0 on failure and the size it needs when the buffer is too small.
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
        // A name already taken is worth another try with the next counter; other errors would just
        // repeat.
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    throw std::runtime_error("cannot create a scratch folder");
}

#else

ScratchDir::ScratchDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "krivelan-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so templ must be writable and holds the real
    // path afterwards.
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = templ;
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
    // Directory iteration has no fixed order, so sorting makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}
