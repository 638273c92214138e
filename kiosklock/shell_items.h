// The parts of the desktop a kiosk hides: the desktop window, the Start button and the taskbar,
// found by the shell's window classes. Only windows this library hid are shown again.
#pragma once

#include <windows.h>

#include <map>
#include <mutex>
#include <vector>

namespace vz::kiosklock {

// Item codes of wlDisableItem.
inline constexpr int kItemDesktop = 2;
inline constexpr int kItemStartButton = 3;
inline constexpr int kItemTaskbar = 5;

class ShellItems {
public:
    // Hides (disabled) or shows again the item's windows; false for an unknown item code.
    bool setDisabled(int item, bool disabled);
    bool isDisabled(int item) const;
    // Shows every window still hidden by this library. `atExit`: called while the process ends,
    // when a thread that held the lock may be gone.
    void restoreAll(bool atExit = false);

private:
    static std::vector<HWND> findWindows(int item);
    static void show(const std::vector<HWND>& windows);

    mutable std::mutex mutex_;
    // Disabled items and the windows hidden for each (empty when the shell had none visible).
    std::map<int, std::vector<HWND>> hidden_;
};

bool isKnownItem(int item);

} // namespace vz::kiosklock
