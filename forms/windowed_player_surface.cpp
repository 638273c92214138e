/*
 * Lays out a player window inside the form: it fills the client area, or sits centred at a fixed
 * size with a painted surround. setFixedSize belongs before create, which places the player again
 * only when the size is already fixed; a later call shows at the next place. Opacity is set on the
 * form window, not on the player.
 */
#include "forms/player_surface.h"
#include "platform/win_handles.h"

namespace vz {

void WindowedPlayerSurface::setFixedSize(int width, int height, COLORREF surround) noexcept {
    fixedSize_ = true;
    width_ = width;
    height_ = height;
    surround_ = surround;
}

bool WindowedPlayerSurface::create(HWND formWindow, const RECT& client) {
    window_ = host_.createWindowedPlayer(formWindow, client);
    if (!window_) {
        return false;
    }
    host_.putWMode(window_, L"opaque");
    if (fixedSize_) {
        place(formWindow, client);
    }
    return true;
}

HWND WindowedPlayerSurface::inputWindow() const {
    return window_ ? host_.innerWindow(window_) : nullptr;
}

void WindowedPlayerSurface::place(HWND, const RECT& area) {
    if (!window_) {
        return;
    }
    if (fixedSize_) {
        // The area starts at 0,0, so right and bottom are its size: a 640 by 480 player in an 800
        // by 600 area goes to 80,60. A larger player gets negative coordinates and is cut off at
        // the edges.
        MoveWindow(window_, area.right / 2 - width_ / 2, area.bottom / 2 - height_ / 2, width_, height_,
                   TRUE);
    } else {
        MoveWindow(window_, 0, 0, area.right, area.bottom, TRUE);
    }
}

bool WindowedPlayerSurface::setOpacity(HWND formWindow, int alpha) {
    if (!formWindow) {
        return false;
    }
    const LONG_PTR exStyle = GetWindowLongPtrW(formWindow, GWL_EXSTYLE);
    // SetLayeredWindowAttributes fails on a window without this style, so it is added first.
    if (!(exStyle & WS_EX_LAYERED)) {
        SetWindowLongPtrW(formWindow, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    }
    // Clamped before the cast to BYTE, which would turn 256 into 0 and make the form invisible.
    const int clamped = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
    if (!SetLayeredWindowAttributes(formWindow, 0, static_cast<BYTE>(clamped), LWA_ALPHA)) {
        return false;
    }
    opacity_ = clamped;
    return true;
}

void WindowedPlayerSurface::paint(HDC dc, HWND formWindow) {
    // The surround once the player is there.
    if (!fixedSize_ || !window_) {
        return;
    }
    RECT client{};
    GetClientRect(formWindow, &client);
    UniqueBrush brush(CreateSolidBrush(surround_));
    SelectObjectGuard select(dc, brush.get());
    Rectangle(dc, client.left, client.top, client.right, client.bottom);
}

} // namespace vz
