#include "platform/message_window.h"

#include "platform/window_proc.h"

#include <utility>

namespace vz {

namespace {

// The module holding this code: the class goes with the procedure it names.
HINSTANCE codeInstance() {
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&codeInstance), &module);
    return module;
}

// Registers the class unless it is there already; false when the name belongs to another
// procedure, whose windows would never reach a callback of ours.
bool registerClass(HINSTANCE instance, const wchar_t* className, WindowProcedure procedure) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (::GetClassInfoExW(instance, className, &existing)) {
        return existing.lpfnWndProc == procedure;
    }
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className;
    // Another thread may have registered it in the meantime.
    return ::RegisterClassExW(&windowClass) || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

bool MessageWindow::create(const wchar_t* className, Callback callback, Kind kind, HINSTANCE instance) {
    destroy();
    if (!className || !callback) {
        return false;
    }
    if (!instance) {
        instance = codeInstance();
    }
    constexpr WindowProcedure procedure = &windowProcedure<MessageWindow, &MessageWindow::onMessage>;
    if (!registerClass(instance, className, procedure)) {
        return false;
    }
    callback_ = std::move(callback);
    const bool broadcasts = kind == Kind::broadcasts;
    // The window stores itself in window_ at WM_NCCREATE, so the callback may post to it from
    // its first messages on.
    HWND window =
        ::CreateWindowExW(broadcasts ? WS_EX_TOOLWINDOW : 0, className, L"", broadcasts ? WS_POPUP : 0, 0, 0,
                          0, 0, broadcasts ? nullptr : HWND_MESSAGE, nullptr, instance, this);
    if (!window) {
        window_.store(nullptr, std::memory_order_release);
        callback_ = nullptr;
        return false;
    }
    return true;
}

void MessageWindow::destroy() noexcept {
    HWND window = window_.exchange(nullptr, std::memory_order_acq_rel);
    if (window) {
        // Detached first: the owner may be half destroyed, and its callback hears nothing more.
        detachWindowObject(window);
        ::DestroyWindow(window);
    }
}

LRESULT MessageWindow::onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        window_.store(window, std::memory_order_release);
    } else if (message == WM_DESTROY) {
        // Destroyed from outside (DestroyWindow on the handle): the object lets it go.
        window_.store(nullptr, std::memory_order_release);
        detachWindowObject(window);
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    LRESULT result = 0;
    // Nothing of this object is used after the callback: it may have destroyed it.
    if (callback_(message, wParam, lParam, result)) {
        return result;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

} // namespace vz
