// Window procedures of our own window classes, and subclassing of windows we do not own.
//
// A class registers windowProcedure<T, &T::handler> as its procedure and passes the object as
// the creation parameter (the last argument of CreateWindowExW). The procedure attaches the
// object to the window at WM_NCCREATE, hands every message from then on to the member handler,
// including WM_NCCREATE and WM_NCDESTROY, and detaches it after WM_NCDESTROY. Messages a window
// receives before WM_NCCREATE (WM_GETMINMAXINFO, for one), or after the object detached itself
// with detachWindowObject, go to the `unattached` procedure (DefWindowProcW unless given).
//
// WindowSubclass<T, &T::handler> subclasses a window of someone else's class through
// SetWindowSubclass: the handler sees each message first and passes on what it does not consume
// with DefSubclassProc. The subclass is removed when the object goes or when the window does.
#pragma once

#include <windows.h>

#include <commctrl.h>

namespace vz {

using WindowProcedure = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

// DefWindowProcW by way of one of our functions: a function imported from a DLL cannot be a
// template argument.
inline LRESULT CALLBACK defaultWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// The object attached to a window of one of our classes, or null.
template <typename T> T* windowObject(HWND window) noexcept {
    return reinterpret_cast<T*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

// From now on the window's messages go to the unattached procedure (an object that is going
// away while its window stays a moment longer).
inline void detachWindowObject(HWND window) noexcept {
    if (window) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    }
}

template <typename T, LRESULT (T::*Handler)(HWND, UINT, WPARAM, LPARAM),
          WindowProcedure Unattached = &defaultWindowProcedure>
LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    T* object = nullptr;
    if (message == WM_NCCREATE) {
        object = static_cast<T*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
    } else {
        object = windowObject<T>(window);
    }
    if (!object) {
        return Unattached(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        // Detached first: the handler may release the object, and nothing after this message
        // may reach it.
        detachWindowObject(window);
    }
    return (object->*Handler)(window, message, wParam, lParam);
}

template <typename T, LRESULT (T::*Handler)(HWND, UINT, WPARAM, LPARAM)> class WindowSubclass {
public:
    WindowSubclass() = default;
    ~WindowSubclass() { detach(); }
    WindowSubclass(const WindowSubclass&) = delete;
    WindowSubclass& operator=(const WindowSubclass&) = delete;

    // Subclasses `window` for `owner` (any earlier window first loses the subclass).
    bool attach(HWND window, T& owner) noexcept {
        detach();
        if (!window || !::SetWindowSubclass(window, &WindowSubclass::procedure, subclassId(),
                                            reinterpret_cast<DWORD_PTR>(&owner))) {
            return false;
        }
        window_ = window;
        return true;
    }
    void detach() noexcept {
        if (window_) {
            ::RemoveWindowSubclass(window_, &WindowSubclass::procedure, subclassId());
            window_ = nullptr;
        }
    }
    HWND window() const noexcept { return window_; }

private:
    UINT_PTR subclassId() const noexcept { return reinterpret_cast<UINT_PTR>(this); }

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR owner) {
        if (message == WM_NCDESTROY) {
            // The window is going: its subclass goes with it, whoever owned it.
            auto* self = reinterpret_cast<WindowSubclass*>(id);
            ::RemoveWindowSubclass(window, &WindowSubclass::procedure, id);
            if (self->window_ == window) {
                self->window_ = nullptr;
            }
            return ::DefSubclassProc(window, message, wParam, lParam);
        }
        return (reinterpret_cast<T*>(owner)->*Handler)(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
};

} // namespace vz
