// The player window: its procedure (the player window class), input forwarded to a windowless
// control, and the layered drawing of a transparent player through IViewObject::Draw into a
// 32-bit section shown with UpdateLayeredWindow.
#include "playerhost/player_site.h"

#include "platform/dib_section.h"
#include "platform/trace.h"
#include "platform/win_handles.h"
#include "platform/window_proc.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace vz {

extern const wchar_t kPlayerWindowClass[];

namespace {

bool isInputMessage(UINT message) {
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_KEYFIRST && message <= WM_KEYLAST) || message == WM_SETCURSOR ||
           message == WM_CONTEXTMENU || message == WM_SETFOCUS || message == WM_KILLFOCUS ||
           message == WM_CANCELMODE || message == WM_CAPTURECHANGED || message == WM_MOUSELEAVE;
}

} // namespace

PlayerSite* PlayerSite::fromWindow(HWND window) noexcept {
    if (!window || !::IsWindow(window)) {
        return nullptr;
    }
    wchar_t name[64] = {};
    if (!::GetClassNameW(window, name, 64) || std::wcscmp(name, kPlayerWindowClass) != 0) {
        return nullptr;
    }
    return windowObject<PlayerSite>(window);
}

void PlayerSite::onWindowGone() noexcept {
    deactivate();
    window_ = nullptr;
    resourceHandler_ = nullptr; // nothing is served for a player that has gone
    if (host_) {
        host_->forget(this);
        host_ = nullptr;
    }
}

LRESULT PlayerSite::onMessage(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
    case WM_NCCREATE:
        VZ_INVARIANT(!window_, "a player site has one window");
        window_ = window;
        AddRef(); // the window's reference, dropped at WM_NCDESTROY
        break;
    case WM_NCDESTROY:
        onWindowGone();
        Release(); // may be the last reference: nothing of this object is used after it
        return ::DefWindowProcW(window, message, wp, lp);
    case WM_DESTROY:
        // Tear the control down while its window (a child of ours) still exists.
        deactivate();
        return 0;
    case WM_SIZE:
        updateRects();
        if (transparent_) {
            render();
        }
        return 0;
    case WM_ERASEBKGND:
        return 1; // the control (or the layered picture) covers the whole window
    case WM_PAINT: {
        {
            PaintGuard paint(window);
        }
        if (transparent_) {
            render();
        }
        return 0;
    }
    case kRedrawMessage:
        redrawPending_ = false;
        render();
        return 0;
    case kSetLayerAlphaMessage:
        setLayerAlpha(static_cast<int>(wp));
        return 1;
    default:
        break;
    }
    if (!transparent_ && message == WM_SETFOCUS) {
        if (HWND inner = innerWindow()) {
            ::SetFocus(inner); // keys belong to the control's own window
            return 0;
        }
    }
    if (transparent_ && windowlessActive_ && windowless_ && isInputMessage(message)) {
        if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
            focus_ = message == WM_SETFOCUS;
        }
        ComPtr<PlayerSite> keep(this); // the control may destroy the player while handling input
        LRESULT result = 0;
        if (windowless_->OnWindowMessage(message, wp, lp, &result) == S_OK) {
            return result;
        }
    }
    return ::DefWindowProcW(window, message, wp, lp);
}

void PlayerSite::updateRects() noexcept {
    if (!window_ || !inPlace_) {
        return;
    }
    RECT rc;
    ::GetClientRect(window_, &rc);
    inPlace_->SetObjectRects(&rc, &rc);
}

void PlayerSite::render() noexcept {
    if (!transparent_ || !view_ || !window_) {
        return;
    }
    RECT rc;
    ::GetClientRect(window_, &rc);
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    if (width <= 0 || height <= 0) {
        return;
    }
    WindowDcGuard screen(nullptr);
    if (!screen) {
        return;
    }
    UniqueDc memory(::CreateCompatibleDC(screen.get()));
    // Bottom-up: under Wine a top-down section reached the screen upside down through
    // UpdateLayeredWindow (a movie's picture shows it; a symmetric one would not).
    DibSection picture = createDibSection32(screen.get(), width, height, RowOrder::BottomUp);
    if (!memory || !picture) {
        return;
    }
    std::memset(picture.bits, 0, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    SelectObjectGuard select(memory.get(), picture.bitmap.get());
    RECTL bounds{0, 0, width, height};
    ComPtr<IViewObject> view = view_; // Draw may re-enter and deactivate
    const HRESULT hr = view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, memory.get(), &bounds,
                                  nullptr, nullptr, 0);
    if (FAILED(hr)) {
        VZ_TRACE_HRESULT(L"player host: IViewObject::Draw", hr);
        return;
    }
    ::GdiFlush();
    if (!window_) {
        return; // the drawing closed the player
    }
    RECT wr;
    ::GetWindowRect(window_, &wr);
    POINT destination{wr.left, wr.top};
    SIZE size{width, height};
    POINT source{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(layerAlpha_.load()), AC_SRC_ALPHA};
    if (!::UpdateLayeredWindow(window_, screen.get(), &destination, &size, memory.get(), &source, 0, &blend,
                               ULW_ALPHA)) {
        VZ_TRACE_LAST_ERROR(L"player host: UpdateLayeredWindow");
    }
}

void PlayerSite::setLayerAlpha(int alpha) noexcept {
    layerAlpha_ = std::clamp(alpha, 0, 255);
    render();
}

} // namespace vz
