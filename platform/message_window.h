// A hidden window that exists only to take messages, owned by one object: what is sent or posted
// to it (and, for the broadcast kind, what the system broadcasts) goes to a callback on the thread
// that made it. Threads that need the user-interface thread post or send to it; the system's
// end-of-session broadcast reaches the runtime through one.
//
// Each class name is registered once, for the module given (by default the one holding this
// code); a name already taken by another procedure is refused rather than shared.
//
// The callback hears every message from WM_NCCREATE until the window's destruction begins:
// WM_DESTROY and WM_NCDESTROY never reach it. So the owner may destroy the window, by destroy()
// or by destroying this object, at any time, also from inside the callback: nothing of this
// object is touched after the callback returns, and the owner, half gone, hears nothing more.
// Code that destroys the object from inside the callback must not use the callback's captures
// afterwards, as with any code that ends its own owner. Calling create() from inside the callback
// is not allowed (it would replace the callback while it runs).
//
// Create and destroy it on one thread: a window belongs to the thread that made it. hwnd() may be
// read on any thread, to post to the window.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>

namespace vz {

class MessageWindow {
public:
    // Answers one message: true when it handled it, with `result` the procedure's answer;
    // false sends it to DefWindowProcW.
    using Callback = std::function<bool(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)>;

    enum class Kind {
        // A message-only window (parent HWND_MESSAGE): takes only what is sent or posted to it.
        messageOnly,
        // A never shown top-level tool window: also hears the system's broadcasts (the end of the
        // session, for one), which a message-only window never receives.
        broadcasts,
    };

    MessageWindow() = default;
    ~MessageWindow() { destroy(); }
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    // Makes the window (an earlier one of this object is destroyed first). False, without a
    // window, when the class cannot be registered or the window made.
    bool create(const wchar_t* className, Callback callback, Kind kind = Kind::messageOnly,
                HINSTANCE instance = nullptr);
    // Destroys the window; the callback hears nothing of it. Nothing happens without one.
    void destroy() noexcept;

    HWND hwnd() const noexcept { return window_.load(std::memory_order_acquire); }
    explicit operator bool() const noexcept { return hwnd() != nullptr; }

private:
    LRESULT onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    Callback callback_;
    std::atomic<HWND> window_{nullptr};
};

} // namespace vz
