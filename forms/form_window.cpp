// The form window procedure (class PELKLOAM3WINDOW) and the player window's subclass
// procedure: player placement, painting, close requests, the main window's end and the
// player's script calls.
#include "forms/form.h"

#include "forms/screensaver_rules.h"

#include <map>

namespace vz {

namespace {

// Subclassed player window -> its form, for playerWindowProc.
std::map<HWND, Form*>& playerWindowMap() {
    static std::map<HWND, Form*> map;
    return map;
}

struct FlashCallNotice {
    NMHDR header;
    const wchar_t* request;
};

} // namespace

bool registerFormWindowClass(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &Form::formWindowProc;
    wc.hInstance = instance;
    // The application's icon (group 107, which vzpack replaces with the project's own): the large
    // image for Alt+Tab and the taskbar, and its small image for captions, rather than the large
    // one shrunk by the system.
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kApplicationIconResource));
    wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kApplicationIconResource),
                                               IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kFormWindowClass;
    if (RegisterClassExW(&wc)) {
        return true;
    }
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

LRESULT CALLBACK Form::formWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* form = static_cast<Form*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
        if (form) {
            form->formWindow_ = window;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) {
        // The hidden owner window has no form; closing it would destroy the main form it owns.
        if (message == WM_CLOSE) {
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return form->onMessage(message, wParam, lParam);
}

LRESULT Form::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = formWindow_;
    switch (message) {
    case WM_DESTROY:
        if (id_ == 0) {
            services_.mainWindowDestroyed();
            // However the main window goes, the run ends after this message.
            exitRequested_.store(true);
        }
        // Messages after this one go to the default procedure.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        break;
    case WM_MOVE:
    case WM_MOVING:
        if (transparent && playerWindow_) {
            RECT r{};
            GetWindowRect(window, &r);
            SendMessageW(playerWindow_, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
        }
        break;
    case WM_SIZE:
        if (onSize(wParam)) {
            return 1;
        }
        break;
    case WM_PAINT:
        onPaint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_CLOSE:
        onClose();
        return 0;
    case WM_GETMINMAXINFO:
        if (sizeLimitsOn_) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize = POINT{minWidth_, minHeight_};
            info->ptMaxTrackSize = POINT{maxWidth_, maxHeight_};
        }
        break;
    case WM_NOTIFY: {
        LRESULT result = 0;
        bool handled = false;
        onNotify(reinterpret_cast<const NMHDR*>(lParam), result, handled);
        if (handled) {
            return result;
        }
        break;
    }
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE && escapeCloses_) {
            closeOrQuit();
        }
        break;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4) {
            // The system's own Alt+F4 close never happens; the form decides.
            if (!exitHandler_ && altF4Closes_) {
                FormInterface& self = *this;
                self.close();
            }
            return 0;
        }
        break;
    case WM_SYSCOMMAND:
        if (wParam == SC_CLOSE) {
            closeFromSystemMenu_ = true;
        }
        break;
    case kFadeStepMessage:
        if (lParam == 1) {
            hide();
        }
        setOpacity(static_cast<int>(wParam));
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool Form::onSize(WPARAM) {
    if (sizeLimitsOn_) {
        RECT r{};
        GetWindowRect(formWindow_, &r);
        int w = r.right - r.left;
        int h = r.bottom - r.top;
        const int oldW = w;
        const int oldH = h;
        if (w < minWidth_) {
            w = minWidth_;
        } else if (w > maxWidth_) {
            w = maxWidth_;
        }
        if (h < minHeight_) {
            h = minHeight_;
        } else if (h > maxHeight_) {
            h = maxHeight_;
        }
        if (w != oldW || h != oldH) {
            MoveWindow(formWindow_, r.left, r.top, w, h, TRUE);
            return true;
        }
    }
    placePlayer();
    return false;
}

void Form::placePlayer() {
    RECT client{};
    GetClientRect(formWindow_, &client);
    int height = client.bottom;
    if (statusBarShown_ && statusBar_) {
        SendMessageW(statusBar_, WM_SIZE, SIZE_RESTORED, 0);
        RECT bar{};
        GetClientRect(statusBar_, &bar);
        height -= bar.bottom;
    }
    if (!playerWindow_ || transparent) {
        return;
    }
    if (styleFlags_ & kStyleFixedPlayerSize) {
        MoveWindow(playerWindow_, client.right / 2 - playerWidth_ / 2, height / 2 - playerHeight_ / 2,
                   playerWidth_, playerHeight_, TRUE);
    } else {
        MoveWindow(playerWindow_, 0, 0, client.right, height, TRUE);
    }
}

void Form::onPaint() {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(formWindow_, &ps);
    if (dc && (styleFlags_ & kStyleFixedPlayerSize) && paintSurround_) {
        RECT client{};
        GetClientRect(formWindow_, &client);
        HBRUSH brush = CreateSolidBrush(surroundColor_);
        HGDIOBJ old = SelectObject(dc, brush);
        Rectangle(dc, client.left, client.top, client.right, client.bottom);
        SelectObject(dc, old);
        DeleteObject(brush);
    }
    if (dc && (styleFlags_ & kStyleShaped) && movieLoaded_.load() && shapeBitmap_) {
        BITMAP bm{};
        GetObjectW(shapeBitmap_.get(), sizeof(bm), &bm);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, shapeBitmap_.get());
        BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    EndPaint(formWindow_, &ps);
}

void Form::onClose() {
    if (exitHandler_ && closeFromSystemMenu_) {
        // The movie decides what to do: the window stays open.
        if (id_ != 0 && playerWindow_) {
            player_.stop(playerWindow_);
        }
    } else if (id_ == 0) {
        closeOrQuit();
    } else {
        FormInterface& self = *this;
        self.hide();
    }
    closeFromSystemMenu_ = false;
}

void Form::onNotify(const NMHDR* header, LRESULT& result, bool& handled) {
    if (!header || header->code != kPlayerCallNotifyCode || !playerWindow_ ||
        header->hwndFrom != playerWindow_) {
        return;
    }
    const auto* notice = reinterpret_cast<const FlashCallNotice*>(header);
    const std::wstring request = notice->request ? notice->request : L"";
    std::optional<std::wstring> answer = services_.handleFlashCall(*this, request);
    if (!answer) {
        // No answer for this request: the player sees no result.
        return;
    }
    player_.setReturnValue(playerWindow_, *answer);
    result = 1;
    handled = true;
}

void Form::subclassPlayer() {
    HWND target = transparent ? playerWindow_ : player_.innerWindow(playerWindow_);
    if (!target) {
        return;
    }
    playerWindowMap()[target] = this;
    subclassedWindow_ = target;
    originalPlayerProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Form::playerWindowProc)));
}

void Form::unsubclassPlayer() {
    if (!subclassedWindow_) {
        return;
    }
    playerWindowMap().erase(subclassedWindow_);
    if (originalPlayerProc_ && IsWindow(subclassedWindow_)) {
        SetWindowLongPtrW(subclassedWindow_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(originalPlayerProc_));
    }
    subclassedWindow_ = nullptr;
}

LRESULT CALLBACK Form::playerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& map = playerWindowMap();
    auto it = map.find(window);
    if (it == map.end()) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return it->second->onPlayerMessage(window, message, wParam, lParam);
}

void Form::applyScreensaverRules(UINT message) {
    builtin::ScreensaverInput input = builtin::ScreensaverInput::KeyDown;
    POINT cursor{};
    switch (message) {
    case WM_KEYDOWN:
        input = builtin::ScreensaverInput::KeyDown;
        break;
    case WM_MOUSEMOVE:
        input = builtin::ScreensaverInput::MouseMove;
        if (!GetCursorPos(&cursor)) {
            // No position to compare: the movement is not counted.
            return;
        }
        break;
    case WM_LBUTTONDOWN:
        // Only a press the player receives (send mode) counts.
        if (leftButtonMode_ != 0) {
            return;
        }
        input = builtin::ScreensaverInput::LeftButtonDown;
        break;
    default:
        return;
    }
    const builtin::ScreensaverOptions options{mouseMoveExits_, keyPressExits_, firstCursorX_, firstCursorY_};
    if (builtin::screensaverInputEnds(options, input, cursor.x, cursor.y)) {
        builtin::notifyEmbeddingParent(embeddingParent_);
    }
}

LRESULT Form::onPlayerMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // In screensaver mode key presses and mouse input may end the screen saver, before the
    // ordinary handling of the same message.
    if (services_.screensaverMode()) {
        applyScreensaverRules(message);
    }
    switch (message) {
    case WM_MOVE:
        if (transparent && formWindow_) {
            RECT r{};
            GetWindowRect(formWindow_, &r);
            MoveWindow(window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        }
        break;
    case WM_ERASEBKGND:
        return 1;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE && escapeCloses_) {
            closeOrQuit();
        }
        break;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4) {
            if (!exitHandler_ && altF4Closes_) {
                FormInterface& self = *this;
                self.close();
            }
            return 0;
        }
        break;
    default:
        break;
    }
    return CallWindowProcW(originalPlayerProc_, window, message, wParam, lParam);
}

} // namespace vz
