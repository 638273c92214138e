// Message boxes seen from outside, as a user sees them: find the box of a caption (in this process
// or another), read its icon, buttons and texts, press a button. BoxDriver does it from a second
// thread while this thread sits in the box's modal loop.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace vz::test {

struct BoxButton {
    int id = 0;
    std::wstring text;
    HWND window = nullptr;
};

struct BoxSeen {
    bool found = false;
    HICON icon = nullptr;
    std::vector<BoxButton> buttons;
    std::vector<std::wstring> texts; // every static text
    HWND owner = nullptr;

    // All static texts, one per line.
    std::wstring allText() const {
        std::wstring all;
        for (const std::wstring& text : texts) {
            all += text;
            all += L'\n';
        }
        return all;
    }
};

inline std::wstring windowText(HWND window) {
    wchar_t buffer[512] = {};
    GetWindowTextW(window, buffer, 512);
    return buffer;
}

inline BoxSeen readBox(HWND box) {
    BoxSeen seen;
    seen.found = true;
    seen.owner = GetWindow(box, GW_OWNER);
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t cls[32] = {};
        GetClassNameW(child, cls, 32);
        if (lstrcmpiW(cls, L"Button") == 0 && IsWindowVisible(child)) {
            seen.buttons.push_back({GetDlgCtrlID(child), windowText(child), child});
        } else if (lstrcmpiW(cls, L"Static") == 0) {
            if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                HICON icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
                if (icon != nullptr && IsWindowVisible(child)) {
                    seen.icon = icon;
                }
            } else {
                seen.texts.push_back(windowText(child));
            }
        }
    }
    return seen;
}

// The visible box (dialog class "#32770") of this caption that belongs to process `processId`.
inline HWND findBox(DWORD processId, const std::wstring& caption) {
    HWND box = nullptr;
    while ((box = FindWindowExW(nullptr, box, L"#32770", caption.c_str())) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(box, &owner);
        if (owner == processId && IsWindowVisible(box)) {
            return box;
        }
    }
    return nullptr;
}

// Presses button `id` of a box (a posted click, so a box of another process works too).
inline void pressButton(HWND box, int id) {
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
}

// Waits up to 10 s for a box of this caption in this process, reads it, then presses the button
// with `pressId` (or closes the box with Escape's IDCANCEL when the id is not there, so that a
// failing test never leaves a modal box behind).
class BoxDriver {
public:
    BoxDriver(std::wstring caption, int pressId)
        : caption_(std::move(caption)), pressId_(pressId), thread_([this] { run(); }) {}
    ~BoxDriver() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    BoxDriver(const BoxDriver&) = delete;
    BoxDriver& operator=(const BoxDriver&) = delete;

    // Joins the driver thread and gives what it saw.
    BoxSeen seen() {
        if (thread_.joinable()) {
            thread_.join();
        }
        return seen_;
    }

private:
    void run() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        HWND box = nullptr;
        while (std::chrono::steady_clock::now() < deadline &&
               (box = findBox(GetCurrentProcessId(), caption_)) == nullptr) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (box == nullptr) {
            return;
        }
        // Let the activation (and any relabelling) finish before reading.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        seen_ = readBox(box);
        int id = IDCANCEL;
        HWND button = nullptr;
        for (const BoxButton& b : seen_.buttons) {
            if (b.id == pressId_) {
                id = b.id;
                button = b.window;
            }
        }
        if (button == nullptr) {
            // No such button: end the box anyway (OK for single-button boxes).
            id = seen_.buttons.size() == 1 ? seen_.buttons[0].id : IDCANCEL;
        }
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    }

    std::wstring caption_;
    int pressId_;
    BoxSeen seen_;
    std::thread thread_;
};

} // namespace vz::test
