/*
 * Writes the lock library's bytes to a folder, loads the file from there and returns a binding to
 * its calls; each step that fails ends the work with nullopt.
 */
#include "app/kiosk_lock_binding.h"

#include "platform/read_file.h"
#include "platform/trace.h"

#include <filesystem>

namespace vz {

std::optional<KioskLockBinding> bindKioskLockLibrary(std::span<const std::uint8_t> bytes,
                                                     const std::wstring& folder,
                                                     std::vector<std::wstring>& extractedFiles,
                                                     LockLibrary& library) {
    if (bytes.empty() || folder.empty()) {
        VZ_TRACE_ERROR(L"find the kiosk lock library resource", 0);
        return std::nullopt;
    }
    const std::wstring path = folder + L"\\" + kKioskLockFileName;
    // Written whole or not at all: a short write removes the file.
    if (!writeWholeFile(std::filesystem::path(path), bytes)) {
        VZ_TRACE_ERROR(L"write the kiosk lock library", 0);
        return std::nullopt;
    }
    // Recorded before loading, so a file that is written but fails to load is still on the list.
    extractedFiles.push_back(path);
    if (!library.load(path)) {
        return std::nullopt;
    }
    // The binding points at the calls of `library`, which must therefore outlive it.
    return KioskLockBinding{&library.calls(), folder};
}

} // namespace vz
