// Form construction and destruction, and the operations of FormInterface that act on the
// windows directly, and the calls into the movie (through the script bridge's delivery
// functions). The slots of menus and the tray are in form_menus.cpp.
#include "forms/form.h"

#include "bridge/movie_delivery.h"
#include "forms/form_window_styles.h"
#include "platform/text_conversion.h"
#include "platform/trace.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

namespace vz {

namespace {

void redrawFrame(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
}

void setStyleBit(HWND window, LONG_PTR bit, bool on) {
    LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    style = on ? (style | bit) : (style & ~bit);
    SetWindowLongPtrW(window, GWL_STYLE, style);
    redrawFrame(window);
}

BOOL CALLBACK collectMonitor(HMONITOR, HDC, LPRECT rect, LPARAM list) {
    reinterpret_cast<std::vector<RECT>*>(list)->push_back(*rect);
    return TRUE;
}

} // namespace

Form::Form(std::int32_t id, HWND ownerWindow, HINSTANCE instance, HWND embeddingParent, PlayerHost& player,
           FormServices& services)
    : player_(player), services_(services), instance_(instance), id_(id), ownerWindow_(ownerWindow),
      embeddingParent_(embeddingParent),
      surface_(std::make_unique<WindowedPlayerSurface>(player, playerSink())) {
    // The resource request handler is registered with the player once the player window
    // exists (form_create.cpp); the host keeps one handler per player.
}

Form::~Form() {
    fader_.stop();
    // The player goes before the window that owns it.
    surface_.reset();
    formWindow_.reset();
}

void Form::closeOrQuit() {
    if (id_ != 0) {
        ShowWindow(formWindow_.get(), SW_HIDE);
        return;
    }
    if (fader_.fadeOutEnabled()) {
        // The fader fades the form out and hides it; the run ends then.
        fader_.requestFadeOut();
        return;
    }
    closing_.exitRequested = true;
    ShowWindow(formWindow_.get(), SW_HIDE);
}

bool Form::setOpacity(int alpha) {
    return surface_->setOpacity(formWindow_.get(), alpha);
}

void Form::moveWindowTo(int x, int y, int width, int height) {
    MoveWindow(formWindow_.get(), x, y, width, height, TRUE);
}

void Form::growBy(int height) {
    RECT window{};
    GetWindowRect(formWindow_.get(), &window);
    moveWindowTo(window.left, window.top, window.right - window.left, window.bottom - window.top + height);
}

// --- FormInterface: identity ---

std::int32_t Form::getId() {
    return id_;
}
HWND Form::getWindow() {
    return formWindow_.get();
}
HINSTANCE Form::getInstance() {
    return instance_;
}

HWND Form::getPlayerWindow() {
    return surface_->inputWindow();
}

bool Form::isTopmost() {
    return options_.topmost;
}
const wchar_t* Form::getInitialTitle() {
    return title_.c_str();
}

// --- movie calls: delivered on the movie's route by the script bridge ---

namespace {

// The form's player as the bridge's channel into the movie.
class PlayerChannel final : public MovieChannel {
public:
    PlayerChannel(PlayerHost& player, HWND window) : player_(player), window_(window) {}
    bool hasPlayer() override { return window_ != nullptr; }
    void callFunction(const std::wstring& invokeText) override { player_.callFunction(window_, invokeText); }
    void setVariable(const std::wstring& name, const std::wstring& value) override {
        player_.setVariable(window_, name, value);
    }

private:
    PlayerHost& player_;
    HWND window_;
};

} // namespace

void Form::callMovieFunction(const std::wstring& functionName, const std::wstring& arguments,
                             const std::wstring& delimiter) {
    const PlayerCallScope call(*this);
    PlayerChannel channel(player_, surface_->window());
    vz::callMovieFunction(channel, movieRouteOf(*this), functionName, arguments, delimiter);
}

bool Form::invokeMovieCallback(const std::wstring& invokeText) {
    const PlayerCallScope call(*this);
    PlayerChannel channel(player_, surface_->window());
    return vz::invokeMovieCallback(channel, invokeText);
}

void Form::setCallFunctionVariable(const std::wstring& functionName, const std::wstring& joinedArguments) {
    const PlayerCallScope call(*this);
    PlayerChannel channel(player_, surface_->window());
    vz::setCallFunctionVariable(channel, functionName, joinedArguments);
}

void Form::forwardMovieCall(const std::wstring& functionName, const std::wstring& arguments,
                            const std::wstring& delimiter) {
    // Through the table, so a derived implementation of slot 8 is the one called.
    FormInterface& self = *this;
    self.callMovieFunction(functionName, arguments, delimiter);
}

// --- size limits, dropped files, frames ---

void Form::setSizeLimits(const std::wstring& maxWidth, const std::wstring& maxHeight,
                         const std::wstring& minWidth, const std::wstring& minHeight) {
    sizeLimits_.set(decimalToInt(maxWidth), decimalToInt(maxHeight), decimalToInt(minWidth),
                    decimalToInt(minHeight));
}

void Form::disableDropFiles() {
    DragAcceptFiles(formWindow_.get(), FALSE);
}
void Form::enableDropFiles() {
    DragAcceptFiles(formWindow_.get(), TRUE);
}

// Going to a frame, loading a movie and reading or writing a variable may run the movie's code,
// which may call back into the runtime: each is a call into the player.
void Form::gotoFrame(const std::wstring& frame) {
    const PlayerCallScope call(*this);
    player_.gotoFrame(surface_->window(), decimalToInt(frame));
}

void Form::gotoLabel(const std::wstring& label) {
    const PlayerCallScope call(*this);
    player_.gotoLabel(surface_->window(), L"/", label);
}

// --- visibility and window state ---

void Form::hide() {
    ShowWindow(formWindow_.get(), SW_HIDE);
    surface_->hide();
}

void Form::show() {
    ShowWindow(formWindow_.get(), SW_SHOW);
    surface_->show();
}

// The window messages that ShowWindow causes raise their own events first.
void Form::maximize() {
    ShowWindow(formWindow_.get(), SW_SHOWMAXIMIZED);
    raiseFormMaximize();
}
void Form::minimize() {
    ShowWindow(formWindow_.get(), SW_SHOWMINIMIZED);
    raiseFormMinimize();
}
void Form::restore() {
    ShowWindow(formWindow_.get(), SW_RESTORE);
    raiseFormRestore();
}
void Form::focus() {
    SetFocus(formWindow_.get());
}

bool Form::isVisible() {
    return IsWindowVisible(formWindow_.get()) != FALSE;
}

void Form::setVisible(const std::wstring& visible) {
    FormInterface& self = *this;
    if (visible == L"false") {
        self.hide();
    } else {
        self.show();
    }
}

std::wstring Form::getWindowState() {
    const LONG_PTR style = GetWindowLongPtrW(formWindow_.get(), GWL_STYLE);
    if (style & WS_MAXIMIZE) {
        return L"max";
    }
    if (style & WS_MINIMIZE) {
        return L"min";
    }
    return L"nor";
}

// --- status bar ---

void Form::showStatusBar() {
    if (const std::optional<int> height = statusBar_.open(formWindow_.get())) {
        growBy(*height);
        statusBar_.layOut();
    }
    statusBar_.reveal();
}

void Form::hideStatusBar() {
    if (const std::optional<int> height = statusBar_.close()) {
        growBy(-*height);
    }
}

void Form::setStatusText(const std::wstring& text) {
    statusBar_.setText(text);
}

// --- movement ---

void Form::shake(const std::wstring& count) {
    RECT r{};
    GetWindowRect(formWindow_.get(), &r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    const int times = decimalToInt(count);
    for (int i = 0; i < times; ++i) {
        moveWindowTo(r.left + 2, r.top + 2, width, height);
        Sleep(10);
        moveWindowTo(r.left - 2, r.top - 2, width, height);
        Sleep(10);
    }
    moveWindowTo(r.left, r.top, width, height);
}

void Form::moveToMonitor(const std::wstring& index) {
    if (monitors_.rects.empty()) {
        EnumDisplayMonitors(nullptr, nullptr, collectMonitor, reinterpret_cast<LPARAM>(&monitors_.rects));
    }
    const int target = decimalToInt(index);
    if (target < 0 || target >= static_cast<int>(monitors_.rects.size())) {
        return;
    }
    RECT r{};
    GetWindowRect(formWindow_.get(), &r);
    const int dx = monitors_.rects[static_cast<size_t>(target)].left -
                   monitors_.rects[static_cast<size_t>(monitors_.current)].left;
    moveWindowTo(r.left + dx, r.top, r.right - r.left, r.bottom - r.top);
    monitors_.current = target;
}

std::wstring Form::showModal() {
    services_.clearModalResult();
    FormInterface& self = *this;
    self.show();
    const std::vector<HWND> windows = services_.allFormWindows();
    for (HWND other : windows) {
        if (other && other != formWindow_.get()) {
            EnableWindow(other, FALSE);
        }
    }
    MSG msg;
    while (IsWindowVisible(formWindow_.get())) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            if (got == 0) {
                // Leave the quit message for the outer loop.
                PostQuitMessage(static_cast<int>(msg.wParam));
            }
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    for (HWND other : windows) {
        if (other && other != formWindow_.get()) {
            EnableWindow(other, TRUE);
        }
    }
    return services_.modalResult();
}

// --- opacity ---

std::int32_t Form::getAlpha() {
    return surface_->opacity();
}

void Form::setAlpha(const std::wstring& alpha) {
    setOpacity(decimalToInt(alpha));
}

// --- player operations ---

void Form::setBaseURL(const std::wstring& url) {
    player_.putBase(surface_->window(), url);
}
bool Form::trySetBaseURL(const std::wstring& url) {
    return player_.putBase(surface_->window(), url);
}

void Form::setBgColor(const std::wstring& color) {
    player_.setBackgroundColorText(surface_->window(), color);
}

void Form::setMovieVariable(const std::wstring& name, const std::wstring& value) {
    const PlayerCallScope call(*this);
    player_.setVariable(surface_->window(), name, value);
}

bool Form::trySetMovieVariable(const std::wstring& name, const std::wstring& value) {
    const PlayerCallScope call(*this);
    return player_.setVariable(surface_->window(), name, value);
}

bool Form::setScaleMode(std::int32_t mode) {
    return player_.setScaleMode(surface_->window(), mode);
}
bool Form::setAlignMode(std::int32_t mode) {
    return player_.setAlignMode(surface_->window(), mode);
}

std::wstring Form::getMovieVariable(const std::wstring& name) {
    const PlayerCallScope call(*this);
    std::optional<std::wstring> value = player_.getVariable(surface_->window(), name);
    return value ? std::move(*value) : std::wstring();
}

bool Form::loadMovieIntoLevel(std::int32_t level, const std::wstring& url) {
    const PlayerCallScope call(*this);
    return player_.loadMovie(surface_->window(), level, url);
}

// --- geometry: window rectangle in screen coordinates ---

std::int32_t Form::getHeight() {
    RECT r{};
    GetWindowRect(formWindow_.get(), &r);
    return r.bottom - r.top;
}

std::int32_t Form::getWidth() {
    RECT r{};
    GetWindowRect(formWindow_.get(), &r);
    return r.right - r.left;
}

std::int32_t Form::getX() {
    RECT r{};
    GetWindowRect(formWindow_.get(), &r);
    return r.left;
}

std::int32_t Form::getY() {
    RECT r{};
    GetWindowRect(formWindow_.get(), &r);
    return r.top;
}

// The setters read the other values through the table, as plug-ins may override nothing but
// the runtime's own Form; the effect is the same.
void Form::setHeight(const std::wstring& height) {
    FormInterface& self = *this;
    MoveWindow(formWindow_.get(), self.getX(), self.getY(), self.getWidth(), decimalToInt(height), TRUE);
}

void Form::setWidth(const std::wstring& width) {
    FormInterface& self = *this;
    MoveWindow(formWindow_.get(), self.getX(), self.getY(), decimalToInt(width), self.getHeight(), TRUE);
}

void Form::setX(const std::wstring& x) {
    FormInterface& self = *this;
    MoveWindow(formWindow_.get(), decimalToInt(x), self.getY(), self.getWidth(), self.getHeight(), TRUE);
}

void Form::setY(const std::wstring& y) {
    FormInterface& self = *this;
    MoveWindow(formWindow_.get(), self.getX(), decimalToInt(y), self.getWidth(), self.getHeight(), TRUE);
}

bool Form::isCreated() {
    return false;
}

// --- caption ---

void Form::setTitle(const std::wstring& title) {
    SetWindowTextW(formWindow_.get(), title.c_str());
}
void Form::setTitleUnicode(const std::wstring& title) {
    setTitle(title);
}

std::wstring Form::getTitle() {
    wchar_t buffer[2048] = {};
    const int length = GetWindowTextW(formWindow_.get(), buffer, 2048);
    return std::wstring(buffer, length > 0 ? static_cast<size_t>(length) : 0);
}

// --- caption buttons and border style ---

void Form::showMaxButton(bool show) {
    setStyleBit(formWindow_.get(), WS_MAXIMIZEBOX, show);
}
void Form::showMinButton(bool show) {
    setStyleBit(formWindow_.get(), WS_MINIMIZEBOX, show);
}
void Form::showSysMenu(bool show) {
    setStyleBit(formWindow_.get(), WS_SYSMENU, show);
}

void Form::setStyle(const std::wstring& borderStyle) {
    // A kiosk's main form stays a borderless full-screen popup for its whole life.
    if (id_ == 0 && services_.kioskMode()) {
        return;
    }
    HWND window = formWindow_.get();
    if (const std::optional<BorderStyle> border = borderStyleFromName(borderStyle)) {
        const WindowStyles changed =
            withBorderStyle(WindowStyles{static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)),
                                         static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE))},
                            *border);
        SetWindowLongPtrW(window, GWL_EXSTYLE, static_cast<LONG_PTR>(changed.exStyle));
        SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>(changed.style));
    }
    // Also for an unknown name: the always-on-top position is given up either way.
    SetWindowPos(formWindow_.get(), HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void Form::close() {
    if (id_ == 0) {
        closeOrQuit();
        return;
    }
    ShowWindow(formWindow_.get(), SW_HIDE);
    services_.removeFormFromRegistry(id_);
    if (closing_.playerCalls > 0) {
        // A call into the player is still on the stack (this close came from a modal loop or a
        // box opened inside it): the player goes once that call has returned.
        closing_.pending = true;
        return;
    }
    releaseClosedForm();
}

void Form::releaseClosedForm() {
    closing_.pending = false;
    surface_->release();
    // A closed form is never shown again: its fade thread and its window go too (the window
    // takes its status bar and menu bar along), so a movie that opens and closes forms again
    // and again does not make the process grow.
    fader_.stop();
    formWindow_.reset();
    shape_.release();
}

bool Form::closeFinished() const noexcept {
    return !closing_.pending && closing_.playerCalls == 0 && !surface_->window() && !formWindow_;
}

void Form::postFinishClose() {
    // Not from here: the last call may have returned into the player's own code (the script call
    // it fired is answered from inside its event). The message loop runs the rest after it.
    if (!formWindow_ || !PostMessageW(formWindow_.get(), kFinishCloseMessage, 0, 0)) {
        // Nothing left to finish it: the form's destruction at clean-up releases the player.
        traceText(L"a deferred form close could not be posted\n");
    }
}

void Form::finishClose() {
    // A call that began after the post holds the player again; its end posts anew.
    if (closing_.pending && closing_.playerCalls == 0) {
        releaseClosedForm();
    }
}

// --- mouse buttons and dragging: form_drag.cpp ---

void Form::enableExitHandler() {
    options_.exitHandler = true;
}

// --- reserved slots ---

void Form::reserved17(void*) {}
void Form::reserved25(void*) {}
void Form::reserved57(void*) {}

void Form::setMouseMoveExits(bool exits) {
    screensaver_.mouseMoveExits = exits;
}
void Form::setKeyPressExits(bool exits) {
    screensaver_.keyPressExits = exits;
}

} // namespace vz
