/*
 * Ties a player window to the subclass on its input window, gives both up in order, and tolerates
 * having no window.
 */
#include "forms/player_surface.h"

namespace vz {

PlayerSurface::~PlayerSurface() {
    subclass_.detach();
    if (window_) {
        host_.destroyPlayer(window_);
    }
}

bool PlayerSurface::isPlayerWindow(HWND window) const {
    return window && window_ && (window == window_ || window == host_.innerWindow(window_));
}

void PlayerSurface::subclass() {
    if (HWND target = window_ ? inputWindow() : nullptr) {
        subclass_.attach(target, sink_);
    }
}

void PlayerSurface::release() {
    if (!window_) {
        return;
    }
    host_.stop(window_);
    // The subclass comes off while the window still exists; clearing window_ last keeps the
    // destructor from destroying it twice.
    subclass_.detach();
    host_.destroyPlayer(window_);
    window_ = nullptr;
}

void PlayerSurface::show() {
    if (window_) {
        ShowWindow(window_, SW_SHOW);
    }
}

void PlayerSurface::hide() {
    if (window_) {
        ShowWindow(window_, SW_HIDE);
    }
}

} // namespace vz
