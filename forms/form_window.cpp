// The form window procedure (class PELKLOAM3WINDOW) and the player window's subclass
// procedure: player placement, painting, close keys and requests, focus, window state and
// position events, dropped files, the main window's end and the player's script calls.
#include "forms/form.h"

#include "forms/application_menus.h"
#include "forms/screensaver_rules.h"
#include "platform/flash_call_notification.h"
#include "platform/trace.h"

#include <shellapi.h>

#include <cwchar>

namespace vz {

namespace {

// "setfocus main form 3\n" and the like: formatted only when somebody reads the traces.
void traceWithId(const wchar_t* format, std::int32_t id) {
    if (!tracing()) {
        return;
    }
    wchar_t text[64] = {};
    std::swprintf(text, 64, format, static_cast<int>(id));
    traceText(text);
}

} // namespace

bool registerFormWindowClass(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &windowProcedure<Form, &Form::onMessage, &Form::onMessageWithoutForm>;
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

LRESULT CALLBACK Form::onMessageWithoutForm(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The hidden owner window has no form; closing it would destroy the main form it owns.
    if (message == WM_CLOSE) {
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT Form::onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (onMenuMessage(message, wParam, lParam)) {
        return 0;
    }
    switch (message) {
    case WM_NCCREATE:
        VZ_INVARIANT(!formWindow_, "a form makes one window");
        formWindow_.reset(window);
        fader_.setTarget(window);
        break;
    case WM_DESTROY:
        onWindowDestroyed(window);
        // Messages after this one go to the default procedure.
        detachWindowObject(window);
        break;
    case WM_NCDESTROY:
        // Only reached when the window went before WM_DESTROY could detach it (a failed creation).
        fader_.setTarget(nullptr);
        (void)formWindow_.release();
        break;
    case WM_MOVE:
    case WM_MOVING:
        surface_->formMoved(window);
        raiseFormReposition();
        break;
    case WM_SIZING:
        raiseFormReposition();
        break;
    case WM_SIZE:
        if (onSize(wParam)) {
            return 1;
        }
        break;
    case WM_DPICHANGED:
        onDpiChanged(*reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_SETFOCUS:
        raiseFormChangeFocus(true);
        traceWithId(L"setfocus main form %d\n", id_);
        return 0;
    case WM_KILLFOCUS:
        // Focus moving into the form's own player is no loss of focus.
        if (!surface_->isPlayerWindow(reinterpret_cast<HWND>(wParam))) {
            raiseFormChangeFocus(false);
        }
        traceWithId(L"killfocus main form %d\n", id_);
        return 0;
    case WM_PAINT:
        onPaint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_CLOSE:
        onClose();
        return 0;
    case WM_ACTIVATEAPP:
        raiseAppChangeFocus(wParam == 1);
        break;
    case WM_CANCELMODE:
        // The system's word that a modal box or menu is opening over this form: the drag, whose
        // capture is on the player window, ends.
        drag_.abandon();
        break;
    case WM_GETMINMAXINFO:
        if (sizeLimits_.on()) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize = POINT{sizeLimits_.minimum().width, sizeLimits_.minimum().height};
            info->ptMaxTrackSize = POINT{sizeLimits_.maximum().width, sizeLimits_.maximum().height};
        }
        break;
    case WM_WINDOWPOSCHANGED:
        checkScreenEdges();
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
    case WM_SYSKEYDOWN:
        if (onCloseKey(message, wParam)) {
            return 0;
        }
        break;
    case WM_SYSCOMMAND:
        onSystemCommand(wParam);
        if (!formWindow_) {
            // The movie's handler ended the window; the command has nothing left to act on.
            return 0;
        }
        if (wParam == SC_MINIMIZE && !IsWindowVisible(formWindow_.get())) {
            // The application's minimise hid the form (to the tray): the system's own minimise
            // would show it again, minimised.
            return 0;
        }
        break;
    case WM_DROPFILES:
        raiseDragDrop(reinterpret_cast<HDROP>(wParam));
        return 0;
    case kFinishCloseMessage:
        finishClose();
        return 0;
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

void Form::onWindowDestroyed(HWND window) {
    if (id_ == 0) {
        services_.mainWindowDestroyed();
        // However the main window goes, the run ends after this message.
        closing_.exitRequested = true;
    }
    // The window goes whoever destroys it (the main form's window takes the forms it owns along),
    // and its child windows go with it: none of them is ours to destroy again.
    fader_.setTarget(nullptr);
    if (formWindow_.get() == window) {
        (void)formWindow_.release();
    }
    statusBar_.windowDestroyed();
    menuBar_.windowDestroyed();
}

bool Form::onCloseKey(UINT message, WPARAM key) {
    if (message == WM_KEYDOWN && key == VK_ESCAPE) {
        if (options_.escapeCloses) {
            closeOrQuit();
        }
        // The key still reaches the window's own handling.
        return false;
    }
    if (message == WM_SYSKEYDOWN && key == VK_F4) {
        // The system's own Alt+F4 close never happens; the form, or with the exit handler the
        // movie, decides.
        if (options_.exitHandler) {
            raiseAppExit();
        } else if (options_.altF4Closes) {
            FormInterface& self = *this;
            self.close();
        }
        return true;
    }
    return false;
}

void Form::onSystemCommand(WPARAM command) {
    // Compared exactly: commands that differ in their low four bits are not these.
    switch (command) {
    case SC_MINIMIZE:
        // The application decides (it may go to the tray); the system's minimise follows unless
        // the form is hidden by then.
        services_.minimizeApplication(id_);
        break;
    case SC_MAXIMIZE:
        raiseFormMaximize();
        break;
    case SC_CLOSE:
        closing_.fromSystemMenu = true;
        break;
    case SC_RESTORE:
        raiseFormRestore();
        break;
    default:
        break;
    }
}

bool Form::onSize(WPARAM kind) {
    if (kind == SIZE_MAXIMIZED) {
        raiseFormMaximize();
    } else if (kind == SIZE_RESTORED) {
        // Also comes with every ordinary resize.
        raiseFormRestore();
    }
    if (!formWindow_) {
        return false;
    }
    RECT r{};
    GetWindowRect(formWindow_.get(), &r);
    if (const std::optional<WindowSize> size =
            sizeLimits_.correctionFor(WindowSize{r.right - r.left, r.bottom - r.top})) {
        sizeLimits_.setCorrecting(true);
        MoveWindow(formWindow_.get(), r.left, r.top, size->width, size->height, TRUE);
        sizeLimits_.setCorrecting(false);
        return true;
    }
    placePlayer();
    // The corrected size of a size-limited window comes with a new WM_SIZE, which raises this.
    raiseFormResize();
    return false;
}

void Form::onDpiChanged(const RECT& suggested) {
    // Only a per-monitor aware application gets this, when the form reaches a monitor of another
    // DPI: the form takes the rectangle Windows suggests (its size scaled by the DPIs' ratio,
    // under the cursor when dragged), and its size handling places the player and status bar.
    SetWindowPos(formWindow_.get(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::placePlayer() {
    RECT client{};
    GetClientRect(formWindow_.get(), &client);
    client.bottom -= statusBar_.layOut();
    surface_->place(formWindow_.get(), client);
}

void Form::onPaint() {
    PaintGuard paint(formWindow_.get());
    const HDC dc = paint.dc();
    if (!dc) {
        return;
    }
    surface_->paint(dc, formWindow_.get());
    if (fader_.isMovieLoaded()) {
        shape_.paint(dc);
    }
}

void Form::onClose() {
    if (options_.exitHandler && closing_.fromSystemMenu) {
        // The close button or the system menu: the movie decides what to do, and the window stays
        // open until it does.
        closing_.fromSystemMenu = false;
        if (id_ == 0) {
            raiseAppExit();
        } else if (surface_->window()) {
            player_.stop(surface_->window());
        }
        raiseFormClose();
        return;
    }
    if (id_ == 0) {
        closeOrQuit();
    } else {
        FormInterface& self = *this;
        self.hide();
    }
    closing_.fromSystemMenu = false;
}

void Form::onNotify(const NMHDR* header, LRESULT& result, bool& handled) {
    if (!header || header->code != kFlashCallNotifyCode || !surface_->window() ||
        header->hwndFrom != surface_->window()) {
        return;
    }
    const auto* notice = reinterpret_cast<const FlashCallNotification*>(header);
    // The player is inside its call until the answer is back: it must outlive what the call does.
    const PlayerCallScope call(*this);
    // The request stays the player's: it lives until this message returns.
    const std::wstring_view request =
        notice->request ? std::wstring_view(notice->request) : std::wstring_view();
    std::optional<std::wstring> answer = services_.handleFlashCall(*this, request);
    if (!answer || !surface_->window()) {
        // No answer for this request: the player sees no result.
        return;
    }
    player_.setReturnValue(surface_->window(), *answer);
    result = 1;
    handled = true;
}

void Form::applyScreensaverRules(UINT message) {
    ScreensaverInput input = ScreensaverInput::KeyDown;
    POINT cursor{};
    switch (message) {
    case WM_KEYDOWN:
        input = ScreensaverInput::KeyDown;
        break;
    case WM_MOUSEMOVE:
        input = ScreensaverInput::MouseMove;
        if (!GetCursorPos(&cursor)) {
            // No position to compare: the movement is not counted.
            return;
        }
        break;
    case WM_LBUTTONDOWN:
        // Only a press the player receives (send mode) counts.
        if (drag_.mode(MouseButton::Left) != ButtonMode::Send) {
            return;
        }
        input = ScreensaverInput::LeftButtonDown;
        break;
    default:
        return;
    }
    if (screensaverInputEnds(screensaver_, input, cursor.x, cursor.y)) {
        // The application decides: a running screen saver ends, a preview ignores the input.
        services_.screensaverInputEnds();
    }
}

LRESULT Form::onPlayerMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The message may come from the player's own code, and it goes on to the player's procedure.
    const PlayerCallScope call(*this);
    // In screensaver mode key presses and mouse input may end the screen saver, before the
    // ordinary handling of the same message.
    if (services_.screensaverMode()) {
        applyScreensaverRules(message);
    }
    switch (message) {
    case WM_MOVE:
        surface_->playerMoved(formWindow_.get());
        traceText(L"subclass wm_move\n");
        break;
    case WM_SETFOCUS:
        traceWithId(L"setfocus child form %d\n", id_);
        return 0;
    case WM_KILLFOCUS: {
        HWND gaining = reinterpret_cast<HWND>(wParam);
        const bool staysInForm =
            gaining && (gaining == formWindow_.get() || surface_->isPlayerWindow(gaining));
        if (!staysInForm) {
            raiseFormChangeFocus(false);
        }
        traceWithId(L"killfocus child form %d\n", id_);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (onCloseKey(message, wParam)) {
            return 0;
        }
        break;
    case WM_MOUSEMOVE:
        drag_.onMouseMove(lParam);
        break;
    case WM_CAPTURECHANGED:
        drag_.onCaptureChanged(window, reinterpret_cast<HWND>(lParam));
        break;
    case WM_CANCELMODE:
        drag_.abandon();
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        if (drag_.onButton(window, message, lParam)) {
            return 0;
        }
        if (message == WM_RBUTTONUP) {
            // A release the button table passes on opens the context menu; the player gets it too.
            onPlayerRightButtonUp(window, lParam);
        }
        break;
    default:
        break;
    }
    if (!IsWindow(window)) {
        // A handler of an event raised above closed the form and took this window with it.
        return 0;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

bool Form::onMenuMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    ApplicationMenus* menus = services_.applicationMenus();
    switch (message) {
    case WM_COMMAND:
        // Menu commands only: a control's notification carries its code in the high word.
        if (menus && wParam <= 0xFFFF) {
            menus->handleMenuCommand(*this, wParam);
            return true;
        }
        return false;
    case WM_INITMENU:
        if (menuBar_.handle() && reinterpret_cast<HMENU>(wParam) == menuBar_.handle()) {
            menuBar_.rebuild(formWindow_.get());
        }
        return false;
    case kTrayCallbackMessage:
        if (menus) {
            menus->handleTrayNotification(*this, wParam, lParam);
        }
        return true;
    default:
        // The shell restarted: the tray icon comes back.
        if (menus && id_ == 0 && message == taskbarCreatedMessage()) {
            menus->trayIcon().taskbarCreated();
            return true;
        }
        return false;
    }
}

void Form::onPlayerRightButtonUp(HWND window, LPARAM lParam) {
    if (ApplicationMenus* menus = services_.applicationMenus()) {
        RECT r{};
        GetWindowRect(window, &r);
        // The click point in screen coordinates (the words read unsigned, as the menu expects).
        const POINT at{static_cast<LONG>(LOWORD(lParam)) + r.left, static_cast<LONG>(HIWORD(lParam)) + r.top};
        menus->showContextMenu(at);
    }
}

} // namespace vz
