#include "app/session_end_window.h"

#include "platform/window_proc.h"

#include <utility>

namespace vz {

bool SessionEndWindow::create(HINSTANCE instance, std::function<void()> onEnd) {
    onEnd_ = std::move(onEnd);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &windowProcedure<SessionEndWindow, &SessionEndWindow::onMessage>;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kSessionEndWindowClass;
    RegisterClassExW(&windowClass); // fails harmlessly when already registered
    // Top-level (a message-only window hears no broadcast), never shown, not in the taskbar.
    window_.reset(CreateWindowExW(WS_EX_TOOLWINDOW, kSessionEndWindowClass, L"", WS_POPUP, 0, 0, 0, 0,
                                  nullptr, nullptr, instance, this));
    return static_cast<bool>(window_);
}

LRESULT SessionEndWindow::onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_QUERYENDSESSION:
        // The runtime never holds the session up.
        return TRUE;
    case WM_ENDSESSION:
        // wParam FALSE: someone cancelled, the session goes on.
        if (wParam && onEnd_) {
            onEnd_();
        }
        return 0;
    case WM_NCDESTROY:
        if (window_.get() == window) {
            (void)window_.release(); // destroyed from outside (the thread ended)
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace vz
