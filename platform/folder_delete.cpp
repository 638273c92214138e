#include "platform/folder_delete.h"

#include <windows.h>

#include <shellapi.h>

namespace vz {

bool isDeletableFolderPath(const std::wstring& path) {
    if (path.empty() || path.find_first_of(L"*?") != std::wstring::npos ||
        path.find(L'\0') != std::wstring::npos) {
        return false;
    }
    std::wstring trimmed = path;
    while (trimmed.size() > 1 && (trimmed.back() == L'\\' || trimmed.back() == L'/')) {
        trimmed.pop_back();
    }
    const bool drivePath = trimmed.size() >= 2 && trimmed[1] == L':';
    const bool uncPath = trimmed.size() >= 2 && trimmed[0] == L'\\' && trimmed[1] == L'\\';
    if (!drivePath && !uncPath) {
        return false; // relative to whatever the current directory is
    }
    if (drivePath) {
        // "C:" or "C:\" alone is a drive root; "C:foo" is relative to that drive's directory.
        return trimmed.size() > 3 && (trimmed[2] == L'\\' || trimmed[2] == L'/');
    }
    // \\server\share needs at least one more segment below the share.
    std::size_t separators = 0;
    for (std::size_t i = 2; i < trimmed.size(); ++i) {
        if (trimmed[i] == L'\\' || trimmed[i] == L'/') {
            ++separators;
        }
    }
    return separators >= 2;
}

bool deleteFolderTree(const std::wstring& path) {
    if (!isDeletableFolderPath(path)) {
        return false;
    }
    // The source list is the path followed by two zero characters.
    std::wstring from = path;
    from.push_back(L'\0');
    from.push_back(L'\0');
    SHFILEOPSTRUCTW op = {};
    op.hwnd = nullptr;
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // No error box either: deletion runs at shutdown with nobody to answer it.
    op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    SHFileOperationW(&op);
    // Wine's shell may leave the emptied folder itself behind; the plain call takes it.
    RemoveDirectoryW(path.c_str());
    return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

} // namespace vz
