/*
 * Asks the shell, the system and the C library for folder and program paths. Each function fills a
 * buffer of its own and turns failure into an empty string. They share no state and may be called
 * in any order.
 */
#include "platform/special_folders.h"

#include "platform/win_handles.h"

#include <windows.h>

#include <shlobj.h>

#include <direct.h>
#include <vector>

namespace vz {

std::wstring specialFolderPath(int csidl) {
    UniqueCoTaskMemory<PIDLIST_ABSOLUTE> items; // the shell's allocator
    if (FAILED(SHGetSpecialFolderLocation(GetDesktopWindow(), csidl, items.put())) || !items) {
        return {};
    }
    wchar_t path[MAX_PATH] = {};
    if (!SHGetPathFromIDListW(items.get(), path)) {
        return {};
    }
    std::wstring result(path);
    // A drive root comes back as "C:\"; every value here is given without the final backslash.
    if (!result.empty() && result.back() == L'\\') {
        result.pop_back();
    }
    return result;
}

std::wstring systemTempPath() {
    std::vector<wchar_t> buffer(2048, L'\0');
    const DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    // For a buffer that is too small the result is the size needed, not a length written, so 2048
    // or more counts as failure.
    if (length == 0 || length >= buffer.size()) {
        return {};
    }
    return std::wstring(buffer.data(), length);
}

std::wstring currentFolder() {
    std::vector<wchar_t> buffer(2048, L'\0');
    if (_wgetcwd(buffer.data(), static_cast<int>(buffer.size())) == nullptr) {
        return {};
    }
    return std::wstring(buffer.data());
}

std::wstring executablePath() {
    // The manifest reads at most 1024 characters of it.
    std::vector<wchar_t> buffer(1025, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A path that does not fit is cut and the full buffer size returned: 1024 characters pass,
    // 1025 means truncated.
    if (length == 0 || length >= buffer.size()) {
        return {};
    }
    return std::wstring(buffer.data(), length);
}

} // namespace vz
