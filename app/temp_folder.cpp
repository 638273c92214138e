/*
 * Creation turns a number into a folder name and lets CreateDirectoryW itself decide whether that
 * name is free, so no separate existence check can be overtaken by another process. The path it
 * returns is what the writing and removing functions take. Nothing is remembered here between
 * calls, so the caller has to keep that path until removal.
 */
#include "app/temp_folder.h"

#include "app/temp_folder_name.h"
#include "forms/movie_files.h"
#include "platform/folder_delete.h"
#include "platform/read_file.h"
#include "platform/win_handles.h"

#include <mmsystem.h>
#include <windows.h>

namespace vz {

std::optional<std::wstring> createTempFolder() {
    return createTempFolderWithValue(
        tempFolderValue(timeGetTime(), GetCurrentProcessId(), GetCurrentThreadId()));
}

std::optional<std::wstring> createTempFolderWithValue(std::uint32_t value) {
    wchar_t tempPath[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, tempPath);
    // GetTempPathW gives 0 on failure and the required size when the buffer is too small. On
    // success the length leaves out the terminator, so MAX_PATH characters still fit.
    if (length == 0 || length > MAX_PATH) {
        return std::nullopt;
    }
    for (unsigned attempt = 0; attempt < kTempFolderAttempts; ++attempt) {
        std::wstring folder = tempFolderName(tempPath, tempFolderCandidate(value, attempt));
        if (CreateDirectoryW(folder.c_str(), nullptr)) {
            return folder;
        }
        // An existing folder is someone else's and stays untouched; any other failure would
        // repeat for every name.
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool writePluginModules(const std::wstring& folder, std::vector<container::EmbeddedBlob> modules,
                        std::vector<std::wstring>& extracted) {
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const std::vector<std::uint8_t> plain = modules[i].takeContents();
        const std::wstring path = pluginModuleFileName(folder, i);
        if (!writeWholeFile(std::filesystem::path(path), plain)) {
            return false;
        }
        // Appended only after a complete write: if module 2 fails, the list has gained files 0 and
        // 1, which stay on disk.
        extracted.push_back(path);
    }
    return true;
}

void removeTempFolder(const std::wstring& folder) {
    if (folder.empty()) {
        return;
    }
    // One entry at a time first, failures ignored: folders and files still in use stay.
    const std::wstring prefix = joinPath(folder, L"");
    WIN32_FIND_DATAW found{};
    UniqueFindFile search(FindFirstFileW((prefix + L"*.*").c_str(), &found));
    if (search) {
        // FindFirstFileW has already filled in the first entry, so it is handled before the next
        // is fetched.
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") {
                // DeleteFileW does not remove directories, so subfolders are left for
                // deleteFolderTree.
                DeleteFileW((prefix + name).c_str());
            }
        } while (FindNextFileW(search.get(), &found));
    }
    // Then the folder with whatever the first pass left.
    deleteFolderTree(folder);
}

} // namespace vz
