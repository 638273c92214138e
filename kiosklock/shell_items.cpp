#include "kiosklock/shell_items.h"

#include <algorithm>
#include <cwchar>

namespace vz::kiosklock {

namespace {

bool hasClass(HWND window, const wchar_t* name) {
    wchar_t buffer[64] = {};
    return GetClassNameW(window, buffer, 64) > 0 && std::wcscmp(buffer, name) == 0;
}

bool isTaskbarWindow(HWND window) {
    return hasClass(window, L"Shell_TrayWnd") || hasClass(window, L"Shell_SecondaryTrayWnd");
}

template <typename Predicate> struct WindowSearch {
    Predicate* wanted;
    std::vector<HWND> found;
};

// A named function, not a lambda: a lambda has no standard-call conversion on 32-bit Windows.
template <typename Predicate> BOOL CALLBACK collectWindow(HWND window, LPARAM data) {
    auto& search = *reinterpret_cast<WindowSearch<Predicate>*>(data);
    if ((*search.wanted)(window)) {
        search.found.push_back(window);
    }
    return TRUE;
}

// Top-level windows for which `wanted` holds, in z order.
template <typename Predicate> std::vector<HWND> topLevelWindows(Predicate wanted) {
    WindowSearch<Predicate> search{&wanted, {}};
    EnumWindows(&collectWindow<Predicate>, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> startButtons() {
    std::vector<HWND> buttons;
    std::vector<DWORD> taskbarThreads;
    for (HWND taskbar : topLevelWindows(isTaskbarWindow)) {
        taskbarThreads.push_back(GetWindowThreadProcessId(taskbar, nullptr));
        // Windows 8 and later: a "Start" child; Windows XP: a "Button" child.
        for (const wchar_t* name : {L"Start", L"Button"}) {
            for (HWND child = FindWindowExW(taskbar, nullptr, name, nullptr); child;
                 child = FindWindowExW(taskbar, child, name, nullptr)) {
                buttons.push_back(child);
            }
        }
    }
    // Windows 7: the round button is a top-level "Button" of the taskbar's thread.
    for (HWND orb : topLevelWindows([&](HWND window) {
             return hasClass(window, L"Button") &&
                    std::find(taskbarThreads.begin(), taskbarThreads.end(),
                              GetWindowThreadProcessId(window, nullptr)) != taskbarThreads.end();
         })) {
        buttons.push_back(orb);
    }
    return buttons;
}

std::vector<HWND> desktopWindows() {
    // "Progman" holds the icons; with some wallpapers they move into a "WorkerW".
    return topLevelWindows([](HWND window) {
        return hasClass(window, L"Progman") ||
               (hasClass(window, L"WorkerW") && FindWindowExW(window, nullptr, L"SHELLDLL_DefView", nullptr));
    });
}

} // namespace

bool isKnownItem(int item) {
    return item == kItemDesktop || item == kItemStartButton || item == kItemTaskbar;
}

std::vector<HWND> ShellItems::findWindows(int item) {
    switch (item) {
    case kItemDesktop:
        return desktopWindows();
    case kItemStartButton:
        return startButtons();
    case kItemTaskbar:
        return topLevelWindows(isTaskbarWindow);
    default:
        return {};
    }
}

void ShellItems::show(const std::vector<HWND>& windows) {
    for (HWND window : windows) {
        if (IsWindow(window)) {
            // Asynchronous for another thread's window: a hung shell never blocks the kiosk.
            ShowWindowAsync(window, SW_SHOWNA);
        }
    }
}

bool ShellItems::setDisabled(int item, bool disabled) {
    if (!isKnownItem(item)) {
        return false;
    }
    std::lock_guard lock(mutex_);
    if (!disabled) {
        const auto found = hidden_.find(item);
        if (found != hidden_.end()) {
            show(found->second);
            hidden_.erase(found);
        }
        return true;
    }
    // A repeated disable hides what appeared since (the shell restarted, a second monitor).
    std::vector<HWND>& windows = hidden_[item];
    for (HWND window : findWindows(item)) {
        if (IsWindowVisible(window) && std::find(windows.begin(), windows.end(), window) == windows.end()) {
            ShowWindowAsync(window, SW_HIDE);
            windows.push_back(window);
        }
    }
    return true;
}

bool ShellItems::isDisabled(int item) const {
    std::lock_guard lock(mutex_);
    return hidden_.count(item) != 0;
}

void ShellItems::restoreAll(bool atExit) {
    std::unique_lock lock(mutex_, std::defer_lock);
    // At process exit the other threads are gone; one of them may have held the lock.
    if (!atExit) {
        lock.lock();
    } else {
        (void)lock.try_lock();
    }
    for (const auto& [item, windows] : hidden_) {
        show(windows);
    }
    hidden_.clear();
}

} // namespace vz::kiosklock
