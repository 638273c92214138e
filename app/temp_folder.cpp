#include "app/temp_folder.h"

#include "app/temp_folder_name.h"
#include "forms/movie_loader.h"

#include <mmsystem.h>
#include <shellapi.h>
#include <windows.h>

namespace vz {

std::optional<std::wstring> createTempFolder() {
    return createTempFolderWithValue(
        tempFolderValue(timeGetTime(), GetCurrentProcessId(), GetCurrentThreadId()));
}

std::optional<std::wstring> createTempFolderWithValue(std::uint32_t value) {
    wchar_t tempPath[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, tempPath);
    if (length == 0 || length > MAX_PATH) {
        return std::nullopt;
    }
    std::wstring folder = tempFolderName(tempPath, value);
    // Fails also when the folder exists: it is someone else's and stays untouched.
    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
        return std::nullopt;
    }
    return folder;
}

bool writePluginModules(const std::wstring& folder, const std::vector<std::vector<std::uint8_t>>& blocks,
                        std::vector<std::wstring>& extracted) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const std::wstring path = pluginModuleFileName(folder, i);
        if (!writeWholeFile(path, blocks[i].data(), blocks[i].size())) {
            return false;
        }
        extracted.push_back(path);
    }
    return true;
}

void removeTempFolder(const std::wstring& folder) {
    if (folder.empty()) {
        return;
    }
    std::wstring pattern = folder;
    if (pattern.back() != L'\\') {
        pattern += L'\\';
    }
    const std::wstring prefix = pattern;
    pattern += L"*.*";
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            DeleteFileW((prefix + name).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    // The shell operation takes a list ending with two zero characters.
    std::wstring from = folder;
    from.push_back(L'\0');
    from.push_back(L'\0');
    SHFILEOPSTRUCTW op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    SHFileOperationW(&op);
    // Wine's shell may leave an empty folder behind; the plain call takes it.
    RemoveDirectoryW(folder.c_str());
}

} // namespace vz
