#include "app/session_end_window.h"

#include <utility>

namespace vz {

bool SessionEndWindow::create(HINSTANCE instance, std::function<void()> onEnd) {
    onEnd_ = std::move(onEnd);
    // Top-level: a message-only window hears no broadcast.
    return window_.create(
        kSessionEndWindowClass,
        [this](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
            return onMessage(message, wParam, result);
        },
        MessageWindow::Kind::broadcasts, instance);
}

bool SessionEndWindow::onMessage(UINT message, WPARAM wParam, LRESULT& result) {
    switch (message) {
    case WM_QUERYENDSESSION:
        // The runtime never holds the session up.
        result = TRUE;
        return true;
    case WM_ENDSESSION:
        // wParam FALSE: someone cancelled, the session goes on.
        if (wParam && onEnd_) {
            onEnd_();
        }
        result = 0;
        return true;
    default:
        return false;
    }
}

} // namespace vz
