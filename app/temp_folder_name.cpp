/*
 * Builds names purely from its arguments, without asking the system anything, so equal inputs give
 * equal names.
 */
#include "app/temp_folder_name.h"

#include <cwchar>

namespace vz {

std::uint32_t tempFolderValue(std::uint32_t clockMs, std::uint32_t processId, std::uint32_t threadId) {
    // Clock 0x12345678, process 0x1A2C and thread 0x1B30 give the halves 0x1234 and 0x011C, so the
    // first folder tried is "wrd1234011c.~lk".
    return ((clockMs ^ processId) & 0xFFFF0000u) | ((threadId ^ processId) & 0x0000FFFFu);
}

std::uint32_t tempFolderCandidate(std::uint32_t value, unsigned attempt) {
    // Unsigned arithmetic wraps, so every attempt gives another value.
    return value + attempt;
}

std::wstring tempFolderName(const std::wstring& tempPath, std::uint32_t value) {
    wchar_t hex[16];
    std::swprintf(hex, 16, L"%x", static_cast<unsigned>(value));
    return tempPath + L"wrd" + hex + L".~lk";
}

std::wstring pluginModuleFileName(const std::wstring& folder, std::size_t index) {
    std::wstring path = folder;
    if (path.empty() || path.back() != L'\\') {
        path += L'\\';
    }
    return path + std::to_wstring(index) + L".pelkd";
}

} // namespace vz
