// The library's 26 entry points (standard calling convention, 32-bit integer arguments, exported
// by their plain names through kiosklock.def) and its DllMain.
#include "kiosklock/lock_state.h"
#include "kiosklock/logon_screen_state.h"
#include "kiosklock/system_info.h"

#include <windows.h>

#include <cstdint>

using vz::kiosklock::KeyEntry;
using vz::kiosklock::LockState;

namespace {

// 1.00.
constexpr int kLibraryVersion = 100;

KeyEntry entryOf(int window, int key, int modifiers) {
    return KeyEntry{static_cast<std::uint32_t>(window), static_cast<std::uint32_t>(key),
                    static_cast<std::uint32_t>(modifiers)};
}

} // namespace

extern "C" {

int WINAPI wlVersion() {
    return kLibraryVersion;
}

// Disables (1) or enables (0) a key combination for a window (0: every window). Ctrl+Alt+Del is
// kept in the table but cannot be swallowed: the system handles it before any hook.
int WINAPI wlDisableKey(int window, int key, int modifiers, int disable) {
    return LockState::instance().setKeyDisabled(entryOf(window, key, modifiers), disable != 0) ? 1 : 0;
}

int WINAPI wlIsKeyDisabled(int window, int key, int modifiers) {
    return LockState::instance().keys().contains(entryOf(window, key, modifiers)) ? 1 : 0;
}

// The index-th disabled combination into the three outputs (any may be null); 0 past the end.
int WINAPI wlGetDisabledKey(int index, int* window, int* key, int* modifiers) {
    if (index < 0) {
        return 0;
    }
    const auto entry = LockState::instance().keys().at(static_cast<std::size_t>(index));
    if (!entry) {
        return 0;
    }
    if (window) {
        *window = static_cast<int>(entry->window);
    }
    if (key) {
        *key = static_cast<int>(entry->key);
    }
    if (modifiers) {
        *modifiers = static_cast<int>(entry->modifiers);
    }
    return 1;
}

// Notifications of swallowed keys are not offered: these three accept nothing and answer 0.
int WINAPI wlSetKeySendMessage(int, int, int, int, int) {
    return 0;
}

int WINAPI wlSetKeyPostMessage(int, int, int, int, int) {
    return 0;
}

int WINAPI wlSetKeyCallback(int, int, int, void*) {
    return 0;
}

int WINAPI wlRestoreAll() {
    LockState::instance().restoreAll();
    return 1;
}

// Hides (1) or shows again (0) an item: 2 the desktop, 3 the Start button, 5 the taskbar.
int WINAPI wlDisableItem(int item, int disable) {
    return LockState::instance().items().setDisabled(item, disable != 0) ? 1 : 0;
}

int WINAPI wlIsItemDisabled(int item) {
    return LockState::instance().items().isDisabled(item) ? 1 : 0;
}

// The replacement logon screen: only a remembered state (logon_screen_state.h); the option code
// is accepted and not used.
int WINAPI wlInstallGina(int) {
    return vz::kiosklock::setLogonScreenInstalled(true) ? 1 : 0;
}

int WINAPI wlUninstallGina(int) {
    return vz::kiosklock::setLogonScreenInstalled(false) ? 1 : 0;
}

int WINAPI wlIsGinaInstalled() {
    return vz::kiosklock::logonScreenInstalled() ? 1 : 0;
}

int WINAPI wlIsNTSystem() {
    return 1;
}

// Nothing can be installed into the logon of a supported Windows, so nothing is needed.
int WINAPI wlNeedGinaInstall() {
    return 0;
}

// Ending the user's session is not the lock library's business: refused.
int WINAPI wlExitWindows(int) {
    return 0;
}

int WINAPI wlWinVersion() {
    return vz::kiosklock::windowsVersion();
}

// Toggle-key state and scan-code mapping change the user's system beyond this process: refused.
int WINAPI wlGetKeyState(int) {
    return 0;
}

int WINAPI wlSetKeyState(int, int) {
    return 0;
}

int WINAPI wlIsAdmin() {
    return vz::kiosklock::userIsAdministrator() ? 1 : 0;
}

// Automatic logon would keep a password in clear in the registry: refused.
int WINAPI wlEnableAutologin(int, void*, void*, void*) {
    return 0;
}

int WINAPI wlMapScancode(int, int) {
    return 0;
}

// Single desktop icons are not hidden (the desktop item hides them all).
int WINAPI wlDisableDesktopIcon(int, int) {
    return 0;
}

int WINAPI wlDesktopIconCount() {
    return 0;
}

int WINAPI wlRestoreDesktopIcons() {
    return 0;
}

// Everything restored and the hook thread ended, as before unloading.
int WINAPI wlExit() {
    LockState::instance().restoreAll();
    return 1;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void* reserved) {
    if (reason == DLL_PROCESS_DETACH) {
        // A kiosk that ends without restoring (or crashes) must not leave the user without a
        // taskbar. The hook thread holds its own reference, so it has ended by now; at process
        // exit (reserved set) it was simply stopped.
        LockState::instance().items().restoreAll(reserved != nullptr);
    }
    return TRUE;
}

} // extern "C"
