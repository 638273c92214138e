/*
 * Keeps one notification record and sends it to the shell, through a port, for each change to the
 * tray icon. An operation fills the fields it needs and names them in uFlags, so values from
 * earlier calls stay in the record. show and addForMinimize choose between adding and updating by
 * inTray_, which a successful add sets and remove clears. The icon shown is either owned, loaded
 * from a file, or a shared fallback handle.
 */
#include "forms/tray_icon.h"

#include "platform/trace.h"

#include <algorithm>
#include <cwchar>

namespace vz {

namespace {

class SystemShellNotify final : public ShellNotifyPort {
public:
    bool notify(DWORD message, const NOTIFYICONDATAW& data) override {
        // Shell_NotifyIconW takes a pointer to non-const data, hence the copy.
        NOTIFYICONDATAW copy = data;
        return Shell_NotifyIconW(message, &copy) != FALSE;
    }
};

// Copies at most `limit` characters and terminates.
template <std::size_t N> void copyLimited(wchar_t (&field)[N], const std::wstring& text, std::size_t limit) {
    // N - 1 keeps room for the terminator whatever the limit: a 200-character hint with limit 127
    // fills indexes 0 to 126 of the 128-element szTip, and the terminator goes to 127.
    const std::size_t count = std::min({text.size(), limit, N - 1});
    std::wmemcpy(field, text.data(), count);
    field[count] = L'\0';
}

bool writeWholeFile(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
    UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return false;
    }
    DWORD written = 0;
    // A short write counts as a failure too, so a truncated icon file is not loaded.
    return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

} // namespace

ShellNotifyPort& systemShellNotify() {
    static SystemShellNotify shell;
    return shell;
}

UINT taskbarCreatedMessage() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

TrayIcon::~TrayIcon() = default;

// The shell identifies an icon by window and id together, so both must be in the record before an
// add can succeed.
void TrayIcon::address(HWND window) {
    data_.cbSize = kTrayRecordSize;
    data_.hWnd = window;
    data_.uID = kTrayIconId;
    data_.uCallbackMessage = kTrayCallbackMessage;
}

bool TrayIcon::add() {
    if (!shell_.notify(NIM_ADD, data_)) {
        return false;
    }
    inTray_ = true;
    // The version shares its field with the balloon time-out, so it travels in a copy.
    NOTIFYICONDATAW versioned = data_;
    versioned.uVersion = NOTIFYICON_VERSION;
    // A refusal is only remembered; the icon stays in the tray and add still succeeds.
    versionAccepted_ = shell_.notify(NIM_SETVERSION, versioned);
    return true;
}

bool TrayIcon::show(HWND window, const std::vector<std::uint8_t>& projectIcon, const std::wstring& iconFile,
                    HICON fallback) {
    if (!icon()) {
        if (!projectIcon.empty()) {
            if (writeWholeFile(iconFile, projectIcon)) {
                // Called for the loading; the result of its own tray update is ignored because the
                // record is sent again below.
                setIcon(iconFile);
            } else {
                VZ_TRACE_LAST_ERROR(L"tray icon: write the icon file");
            }
            // Deleted after a failed write as well, so no partial file stays behind.
            DeleteFileW(iconFile.c_str());
        } else {
            shared_ = fallback;
        }
    }
    data_.hIcon = icon();
    address(window);
    data_.uFlags = NIF_ICON | NIF_MESSAGE;
    // Already in the tray, the icon is updated rather than added a second time.
    return inTray_ ? shell_.notify(NIM_MODIFY, data_) : add();
}

bool TrayIcon::setIcon(const std::wstring& path) {
    owned_.reset();
    // The fallback is dropped along with the owned icon, so after a failed load icon() is null and
    // does not return to the fallback.
    shared_ = nullptr;
    owned_.reset(static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE)));
    data_.hIcon = icon();
    data_.uFlags = NIF_ICON | NIF_MESSAGE;
    return shell_.notify(NIM_MODIFY, data_);
}

bool TrayIcon::setHint(const std::wstring& hint) {
    copyLimited(data_.szTip, hint, 127);
    data_.uFlags = NIF_TIP | NIF_ICON | NIF_MESSAGE;
    return shell_.notify(NIM_MODIFY, data_);
}

bool TrayIcon::showBalloon(const std::wstring& title, const std::wstring& text, const std::wstring& type,
                           std::int32_t timeoutMs, const std::wstring& clickFunction) {
    // Stored before the shell answers, so it replaces the earlier function even when the balloon
    // is refused.
    balloonFunction_ = clickFunction;
    // With this flag alone the shell reads just the balloon fields and leaves the icon, callback
    // and hint as they are.
    data_.uFlags = NIF_INFO;
    if (type == L"info") {
        data_.dwInfoFlags = NIIF_INFO;
    } else if (type == L"error") {
        data_.dwInfoFlags = NIIF_ERROR;
    } else if (type == L"warning") {
        data_.dwInfoFlags = NIIF_WARNING;
    } else {
        data_.dwInfoFlags = NIIF_NONE;
    }
    data_.uTimeout = static_cast<UINT>(timeoutMs);
    copyLimited(data_.szInfoTitle, title, 63);
    copyLimited(data_.szInfo, text, 255);
    return shell_.notify(NIM_MODIFY, data_);
}

bool TrayIcon::remove() {
    const bool removed = shell_.notify(NIM_DELETE, data_);
    // Whatever the shell answered, the icon is not ours in the tray any more.
    inTray_ = false;
    return removed;
}

bool TrayIcon::addForMinimize(HWND window, HICON fallback) {
    address(window);
    if (!icon()) {
        shared_ = fallback;
    }
    data_.hIcon = icon();
    data_.uFlags = NIF_ICON | NIF_MESSAGE;
    // Whether the icon is in the tray decides, not whether one was ever loaded: after
    // removeTrayIcon an update would fail.
    return inTray_ ? shell_.notify(NIM_MODIFY, data_) : add();
}

// A new taskbar starts without the icon, so inTray_ is cleared first and comes back only if add
// succeeds. The flags are rebuilt because the last operation may have left NIF_INFO alone, which
// would add an entry with no icon or callback and show the old balloon again.
void TrayIcon::taskbarCreated() {
    if (!inTray_) {
        return;
    }
    inTray_ = false;
    const UINT flags = data_.uFlags;
    data_.uFlags = NIF_ICON | NIF_MESSAGE | (data_.szTip[0] ? NIF_TIP : 0u);
    add();
    data_.uFlags = flags;
}

} // namespace vz
