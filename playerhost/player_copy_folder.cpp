/*
 * Builds and parses the names of the folders that hold a player copy, and clears away those whose
 * process has ended. The process id inside the name is the only link between a folder and its
 * maker, so building and parsing must agree on the form. Cleaning lists the matching folders,
 * reads the id from each name, asks the system whether that process may still run, and deletes
 * only afterwards. Doubt of any kind, such as an odd name or an unexpected entry, leaves the
 * folder in place.
 */
#include "playerhost/player_copy_folder.h"

#include "platform/win_handles.h"

#include <cwchar>
#include <vector>

namespace vz {

namespace {

constexpr wchar_t kPrefix[] = L"vzplayer-";
constexpr wchar_t kSuffix[] = L".tmp";

// Lower case only, matching the %lx and %x that write the name.
bool isHexDigit(wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f');
}

// Whether the process may still run: a process whose state cannot be read counts as running.
bool processMayRun(DWORD processId) {
    if (processId == GetCurrentProcessId()) {
        return true;
    }
    UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
    if (!process) {
        // OpenProcess reports this error for an id without a process; another error, such as
        // denied access, means there may be one.
        return GetLastError() != ERROR_INVALID_PARAMETER; // no such process
    }
    // A process handle is signalled once the process ends, so a timeout after zero milliseconds
    // means it still runs.
    return WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

// The names in `folder` other than "." and "..", or nothing when it cannot be listed.
std::optional<std::vector<std::wstring>> entriesOf(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    UniqueFindFile search(FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (!search) {
        return std::nullopt;
    }
    std::vector<std::wstring> names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(name);
        }
    } while (FindNextFileW(search.get(), &found));
    return names;
}

} // namespace

std::wstring playerCopyFolderName(DWORD processId, unsigned attempt) {
    wchar_t text[64];
    // Process 4660 with attempt 2 gives "vzplayer-1234-2.tmp".
    std::swprintf(text, 64, L"%ls%lx-%x%ls", kPrefix, static_cast<unsigned long>(processId), attempt,
                  kSuffix);
    return text;
}

std::optional<DWORD> playerCopyFolderOwner(const std::wstring& name) {
    const std::size_t prefix = std::wcslen(kPrefix);
    const std::size_t suffix = std::wcslen(kSuffix);
    // The length test comes first, so that prefix and suffix cannot overlap and the middle is not
    // empty.
    if (name.size() <= prefix + suffix || name.compare(0, prefix, kPrefix) != 0 ||
        name.compare(name.size() - suffix, suffix, kSuffix) != 0) {
        return std::nullopt;
    }
    const std::wstring middle = name.substr(prefix, name.size() - prefix - suffix);
    const std::size_t dash = middle.find(L'-');
    // Both numbers need 1 to 8 digits; eight hexadecimal digits always fit a DWORD. For "1234-2"
    // the dash is at 4 and the owner is 0x1234, or 4660.
    if (dash == 0 || dash == std::wstring::npos || dash > 8 || dash + 1 == middle.size() ||
        middle.size() - dash - 1 > 8) {
        return std::nullopt;
    }
    // A second dash fails here too, as it is no hexadecimal digit.
    for (std::size_t i = 0; i < middle.size(); ++i) {
        if (i != dash && !isHexDigit(middle[i])) {
            return std::nullopt;
        }
    }
    return static_cast<DWORD>(std::wcstoul(middle.substr(0, dash).c_str(), nullptr, 16));
}

void removeStalePlayerCopies(const std::wstring& tempPath) {
    WIN32_FIND_DATAW found{};
    UniqueFindFile search(FindFirstFileW((tempPath + kPrefix + L"*" + kSuffix).c_str(), &found));
    if (!search) {
        return;
    }
    std::vector<std::wstring> stale;
    do {
        const std::wstring name = found.cFileName;
        const std::optional<DWORD> owner = playerCopyFolderOwner(name);
        // Reparse points are passed over, because deleting through a link would reach into a
        // folder elsewhere.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && owner && !processMayRun(*owner)) {
            stale.push_back(tempPath + name);
        }
    } while (FindNextFileW(search.get(), &found));
    for (const std::wstring& folder : stale) {
        const auto entries = entriesOf(folder);
        // An empty folder passes as well and is simply removed.
        if (!entries || entries->size() > 1 ||
            (entries->size() == 1 && entries->front() != kPlayerCopyFileName)) {
            continue;
        }
        // A copy still loaded somewhere cannot be deleted; its folder then stays too.
        if (!entries->empty()) {
            DeleteFileW((folder + L"\\" + kPlayerCopyFileName).c_str());
        }
        // Removes only an empty directory, so a failed deletion above keeps the folder.
        RemoveDirectoryW(folder.c_str());
    }
}

} // namespace vz
