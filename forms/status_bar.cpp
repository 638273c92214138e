/*
 * Makes a form's status control on demand, destroys it on close and reports the height involved,
 * so that the caller can resize the form window by that amount. A repeated open or close answers
 * nothing, which keeps the form from being resized twice.
 */
#include "forms/status_bar.h"

#include <commctrl.h>

namespace vz {

namespace {

int heightOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r.bottom - r.top;
}

} // namespace

std::optional<int> StatusBar::open(HWND formWindow) {
    if (shown_) {
        return std::nullopt;
    }
    if (!bar_) {
        bar_.reset(CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0,
                                   0, formWindow, reinterpret_cast<HMENU>(100), GetModuleHandleW(nullptr),
                                   nullptr));
    }
    shown_ = true;
    return heightOf(bar_.get());
}

std::optional<int> StatusBar::close() {
    if (!shown_) {
        return std::nullopt;
    }
    // Measured before the reset, because the window no longer exists afterwards.
    const int height = heightOf(bar_.get());
    bar_.reset();
    shown_ = false;
    return height;
}

void StatusBar::reveal() const {
    ShowWindow(bar_.get(), SW_SHOW);
}

int StatusBar::layOut() const {
    if (!shown_ || !bar_) {
        return 0;
    }
    // On WM_SIZE a status control fits itself to its parent's width and bottom edge, so no
    // coordinates are passed.
    SendMessageW(bar_.get(), WM_SIZE, SIZE_RESTORED, 0);
    RECT bar{};
    GetClientRect(bar_.get(), &bar);
    return bar.bottom;
}

void StatusBar::setText(const std::wstring& text) const {
    if (shown_ && bar_) {
        SendMessageW(bar_.get(), SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
}

// The system destroys a child with its parent, so the handle is given up here; a reset would
// destroy the window a second time.
void StatusBar::windowDestroyed() noexcept {
    (void)bar_.release();
    shown_ = false;
}

} // namespace vz
