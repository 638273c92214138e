// The kiosk lock library as the runtime binds it: the loaded file and its 26 entry points, bound
// by name in their fixed order, and the five calls the Kiosk module makes.
#pragma once

#include "platform/win_handles.h"

#include <windows.h>

#include <array>
#include <string>

namespace vz {

// The calls the Kiosk module makes (standard calling convention, 32-bit integer arguments).
// A null entry does nothing.
struct KioskLockCalls {
    using DisableKey = int(WINAPI*)(int window, int key, int modifiers, int disable);
    using DisableItem = int(WINAPI*)(int item, int disable);
    using IsGinaInstalled = int(WINAPI*)();
    using GinaOption = int(WINAPI*)(int option);

    DisableKey disableKey = nullptr;
    DisableItem disableItem = nullptr;
    IsGinaInstalled isGinaInstalled = nullptr;
    GinaOption installGina = nullptr;
    GinaOption uninstallGina = nullptr;
    // wlRestoreAll: every key and item restored (clean-up calls it before unloading).
    IsGinaInstalled restoreAll = nullptr;
};

// The entry points, in the order they are bound.
inline constexpr std::array<const char*, 26> kLockLibraryEntryPoints = {"wlVersion",
                                                                        "wlDisableKey",
                                                                        "wlIsKeyDisabled",
                                                                        "wlGetDisabledKey",
                                                                        "wlSetKeySendMessage",
                                                                        "wlSetKeyPostMessage",
                                                                        "wlSetKeyCallback",
                                                                        "wlRestoreAll",
                                                                        "wlDisableItem",
                                                                        "wlIsItemDisabled",
                                                                        "wlInstallGina",
                                                                        "wlUninstallGina",
                                                                        "wlIsGinaInstalled",
                                                                        "wlIsNTSystem",
                                                                        "wlNeedGinaInstall",
                                                                        "wlExitWindows",
                                                                        "wlWinVersion",
                                                                        "wlGetKeyState",
                                                                        "wlSetKeyState",
                                                                        "wlIsAdmin",
                                                                        "wlEnableAutologin",
                                                                        "wlMapScancode",
                                                                        "wlDisableDesktopIcon",
                                                                        "wlDesktopIconCount",
                                                                        "wlRestoreDesktopIcons",
                                                                        "wlExit"};

class LockLibrary {
public:
    LockLibrary() = default;
    ~LockLibrary() { unload(); }
    LockLibrary(const LockLibrary&) = delete;
    LockLibrary& operator=(const LockLibrary&) = delete;

    // Loads the file and binds every entry point by name, in order; false (and nothing kept) at
    // the first that fails.
    bool load(const std::wstring& path);
    bool loaded() const noexcept { return module_.get() != nullptr; }
    const KioskLockCalls& calls() const noexcept { return calls_; }
    // The index-th entry point of kLockLibraryEntryPoints (null when not loaded).
    FARPROC entryPoint(std::size_t index) const noexcept {
        return index < entryPoints_.size() ? entryPoints_[index] : nullptr;
    }
    // Restores every key and item (wlRestoreAll), then frees the library. Safe to repeat.
    void unload();

private:
    UniqueModule module_;
    std::array<FARPROC, kLockLibraryEntryPoints.size()> entryPoints_{};
    KioskLockCalls calls_;
};

} // namespace vz
