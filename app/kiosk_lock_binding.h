// The Kiosk module's lock library from the application's side: the bytes of resource BIN 140
// written into the temporary folder as "vavOrar2.dll", recorded as an extracted file, loaded and
// bound.
#pragma once

#include "modules/builtin/kiosk_module.h"
#include "modules/builtin/lock_library.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vz {

inline constexpr int kKioskLockResource = 140;
inline constexpr wchar_t kKioskLockFileName[] = L"vavOrar2.dll";

// Empty bytes, a file that cannot be written in full (nothing is left then), a library that does
// not load or lacks an entry point: nullopt.
std::optional<KioskLockBinding> bindKioskLockLibrary(std::span<const std::uint8_t> bytes,
                                                     const std::wstring& folder,
                                                     std::vector<std::wstring>& extractedFiles,
                                                     LockLibrary& library);

} // namespace vz
