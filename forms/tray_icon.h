// The application's notification-area (tray) icon: one record shared by every tray operation,
// the icon it shows, whether it is in the tray, and the movie function a balloon click calls.
// The shell is reached through a small port so that tests can record the calls.
#pragma once

#include "platform/win_handles.h"

#include <windows.h>

#include <shellapi.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vz {

// The icon's id and its callback message on the main form's window.
inline constexpr UINT kTrayIconId = 1;
inline constexpr UINT kTrayCallbackMessage = WM_USER + 1;
// The record's size without the trailing identifier field (936 bytes in a 32-bit process).
inline constexpr DWORD kTrayRecordSize = static_cast<DWORD>(offsetof(NOTIFYICONDATAW, guidItem));

class ShellNotifyPort {
public:
    virtual ~ShellNotifyPort() = default;
    // Shell_NotifyIconW.
    virtual bool notify(DWORD message, const NOTIFYICONDATAW& data) = 0;
};

// The port over the real shell.
ShellNotifyPort& systemShellNotify();

// The message the shell broadcasts when the taskbar is created again (after explorer restarts).
UINT taskbarCreatedMessage();

class TrayIcon {
public:
    explicit TrayIcon(ShellNotifyPort& shell) : shell_(shell) {}
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Adds the icon for `window` (or updates it when it is already there). Without an icon yet,
    // the project's icon file bytes are written to `iconFile`, loaded and the file deleted; with
    // no bytes, `fallback` (the executable's icon, not owned) is shown.
    bool show(HWND window, const std::vector<std::uint8_t>& projectIcon, const std::wstring& iconFile,
              HICON fallback);
    // Loads an icon file (a file that is no icon leaves no icon) and updates the tray.
    bool setIcon(const std::wstring& path);
    // At most 127 characters.
    bool setHint(const std::wstring& hint);
    // Type "info", "error" or "warning" (exact), else no icon; title at most 63 characters, text
    // at most 255.
    bool showBalloon(const std::wstring& title, const std::wstring& text, const std::wstring& type,
                     std::int32_t timeoutMs, const std::wstring& clickFunction);
    bool remove();
    // Minimise to the tray: adds the icon when it is not in the tray, else updates it.
    bool addForMinimize(HWND window, HICON fallback);
    // The shell restarted: the icon is added again if it was in the tray.
    void taskbarCreated();

    bool inTray() const noexcept { return inTray_; }
    HICON icon() const noexcept { return owned_ ? owned_.get() : shared_; }
    const std::wstring& balloonFunction() const noexcept { return balloonFunction_; }
    const NOTIFYICONDATAW& record() const noexcept { return data_; }
    // The current notification protocol was accepted (right clicks arrive as WM_CONTEXTMENU).
    bool versionAccepted() const noexcept { return versionAccepted_; }

private:
    void address(HWND window);
    bool add();

    ShellNotifyPort& shell_;
    NOTIFYICONDATAW data_{};
    UniqueIcon owned_;
    HICON shared_ = nullptr;
    bool inTray_ = false;
    bool versionAccepted_ = false;
    std::wstring balloonFunction_;
};

} // namespace vz
