/*
 * Keeps a player that lives in its own pop-up window aligned with the form window beneath it. The
 * host creates the pop-up and handles its alpha, while this code holds the handle and follows the
 * form. place and playerMoved cover the form's whole window rectangle, whereas formMoved only
 * sends the player a position.
 */
#include "forms/player_surface.h"

namespace vz {

namespace {

// The form window's rectangle, which the pop-up covers.
void coverForm(HWND player, HWND formWindow) {
    RECT r{};
    GetWindowRect(formWindow, &r);
    // MoveWindow wants a size, not a corner: a form from 100,50 to 500,350 gives 400 by 300.
    MoveWindow(player, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

} // namespace

bool TransparentPlayerSurface::create(HWND formWindow, int x, int y, int width, int height) {
    window_ = host_.createTransparentPlayer(formWindow, x, y, width, height);
    return window_ != nullptr;
}

void TransparentPlayerSurface::start(int showCommand, bool topmost) {
    UpdateWindow(window_);
    ShowWindow(window_, showCommand);
    if (topmost) {
        // The flags make the zero position and size ignored, so only the stacking order changes.
        SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    }
}

void TransparentPlayerSurface::show() {
    if (window_) {
        ShowWindow(window_, SW_SHOW);
        InvalidateRect(window_, nullptr, TRUE);
    }
}

void TransparentPlayerSurface::place(HWND formWindow, const RECT&) {
    // It follows size and position.
    if (window_) {
        coverForm(window_, formWindow);
    }
}

bool TransparentPlayerSurface::setOpacity(HWND, int alpha) {
    host_.setLayerAlpha(window_, alpha);
    return true;
}

int TransparentPlayerSurface::opacity() {
    return host_.layerAlpha(window_);
}

void TransparentPlayerSurface::formMoved(HWND formWindow) {
    if (window_) {
        RECT r{};
        GetWindowRect(formWindow, &r);
        // This moves nothing; it reports the form's screen position, packed as in a real WM_MOVE.
        SendMessageW(window_, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
    }
}

void TransparentPlayerSurface::playerMoved(HWND formWindow) {
    if (window_ && formWindow) {
        coverForm(window_, formWindow);
    }
}

} // namespace vz
