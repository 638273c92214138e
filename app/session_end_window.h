// A hidden top-level window that hears the end of the user's session (log-off, shutdown,
// restart). The system ends the process soon after WM_ENDSESSION returns without running any
// further code of ours, so the clean-up has to run from inside that message.
#pragma once

#include "platform/message_window.h"

#include <windows.h>

#include <functional>

namespace vz {

class SessionEndWindow {
public:
    // Creates the window; `onEnd` runs when the session really ends. False when the window
    // cannot be made (the application then runs without it).
    bool create(HINSTANCE instance, std::function<void()> onEnd);

private:
    bool onMessage(UINT message, WPARAM wParam, LRESULT& result);

    std::function<void()> onEnd_;
    MessageWindow window_;
};

// The class of that window, for tests that play the system's part.
inline constexpr wchar_t kSessionEndWindowClass[] = L"VzSessionEndWindow";

} // namespace vz
