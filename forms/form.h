// A form: one top-level window hosting one player that plays one movie. It implements every
// operation of FormInterface and forwards what belongs to a part to the part it owns: the player
// window and what depends on the form's kind (PlayerSurface), the fades (Fader), the mouse
// buttons and dragging (DragTracker), the status bar, the main menu, the shape and the size
// limits. The window procedures are in form_window.cpp, window creation in form_create.cpp.
#pragma once

#include "forms/drag_tracker.h"
#include "forms/fader.h"
#include "forms/form_events.h"
#include "forms/form_services.h"
#include "forms/form_settings.h"
#include "forms/menu_bar.h"
#include "forms/player_surface.h"
#include "forms/screensaver_rules.h"
#include "forms/size_limits.h"
#include "forms/status_bar.h"
#include "forms/window_shape.h"
#include "platform/player_host.h"
#include "platform/win_handles.h"
#include "platform/window_proc.h"
#include "sdk/form_interface.h"

#include <windows.h>

#include <shellapi.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vz {

// The window class of every form window and of the hidden owner window.
inline constexpr wchar_t kFormWindowClass[] = L"PELKLOAM3WINDOW";
// The application's icon group: every form window shows it (vzpack puts the project's icon there).
inline constexpr int kApplicationIconResource = 107;
// Private message that finishes a close which had to wait for the calls into the form's player
// to return (posted, so it runs from a message loop once they have).
inline constexpr UINT kFinishCloseMessage = WM_APP + 0x2E2;

// Registers the form window class (PELKLOAM3WINDOW) for `instance`; false when it fails and
// the class does not exist already.
bool registerFormWindowClass(HINSTANCE instance);

class Form final : public FormInterface, private PlayerMessageSink {
public:
    Form(std::int32_t id, HWND ownerWindow, HINSTANCE instance, HWND embeddingParent, PlayerHost& player,
         FormServices& services);
    ~Form() override;

    // Window creation from the form's settings (form_create.cpp). The movie moves on to the player
    // host; pass the settings with std::move to spare a copy of it. On false the caller discards
    // the form.
    bool createFromSettings(HINSTANCE instance, FormSettings settings, const std::wstring& tempFolder);
    bool createWindowed(HINSTANCE instance, int x, int y, int width, int height, const FormSettings& settings,
                        HWND ownerWindow, bool fullScreen);
    bool createTransparent(HINSTANCE instance, int x, int y, int width, int height,
                           const FormSettings& settings, HWND ownerWindow);

    // Escape key, close request without exit handler, application exit command.
    void closeOrQuit();
    // Applies an opacity (transparent: the player's layer alpha; otherwise a layered window).
    bool setOpacity(int alpha);

    // The FlashVars text handed to the player before the movie is loaded.
    void setFlashVars(std::wstring flashVars) { flashVars_ = std::move(flashVars); }

    // The run ends: the main form closed (at the end of its fade-out when it fades) or its window went.
    bool exitRequested() const noexcept { return closing_.exitRequested || fader_.fadedOut(); }
    // A closed form that holds nothing any more and has no call on the stack: the application
    // may destroy it from its outermost message loop.
    bool closeFinished() const noexcept;
    bool movieLoaded() const noexcept { return fader_.isMovieLoaded(); }
    // Cut to the region of a mask (a shaped form, or a shape set at run time).
    bool shaped() const noexcept { return shape_.shaped(); }
    int currentAlpha() const noexcept { return fader_.currentAlpha(); }
    int targetAlpha() const noexcept { return fader_.targetAlpha(); }
    bool fadeInEnabled() const noexcept { return fader_.fadeInEnabled(); }
    bool fadeOutEnabled() const noexcept { return fader_.fadeOutEnabled(); }
    bool statusBarShown() const noexcept { return statusBar_.shown(); }
    HWND statusBar() const noexcept { return statusBar_.window(); }
    HWND playerWindow() const noexcept { return surface_->window(); }
    HWND ownerWindow() const noexcept { return ownerWindow_; }
    const std::wstring& title() const noexcept { return title_; }
    ButtonMode leftButtonMode() const noexcept { return drag_.mode(MouseButton::Left); }
    bool exitHandlerEnabled() const noexcept { return options_.exitHandler; }
    bool dragArmed() const noexcept { return drag_.armed(); }
    bool keyPressExits() const noexcept { return screensaver_.keyPressExits; }
    bool mouseMoveExits() const noexcept { return screensaver_.mouseMoveExits; }
    const std::wstring& contextMenuMode() const noexcept { return menuModes_.context; }
    const std::wstring& trayMenuMode() const noexcept { return menuModes_.tray; }
    // The main menu (form_menus.cpp): the form's command id counter, which also numbers the tray
    // and context items when this is the main form, its item records, the action mode of a
    // menu kind, and the bar on the window (null until a menu operation makes it).
    std::int32_t takeCommandId() noexcept { return menuBar_.takeCommandId(); }
    const MenuItemTable& mainMenuItems() const noexcept { return menuBar_.items(); }
    const std::wstring& menuMode(MenuKind kind) const noexcept;
    HMENU menuBar() const noexcept { return menuBar_.handle(); }
    // The fade thread's quit event: unnamed, so no other process can reach it.
    HANDLE fadeQuitEvent() const noexcept { return fader_.quitEvent(); }

    // The form window's messages, and those of a window of the class without a form (the hidden
    // owner window) (form_window.cpp).
    LRESULT onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK onMessageWithoutForm(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Events raised in the form's movie, each as the handler call then the structured event
    // (form_event_raising.cpp). Dropped once the form window is gone.
    void raiseFormChangeFocus(bool focused);
    void raiseAppChangeFocus(bool active);
    void raiseAppExit();
    void raiseFormClose();
    void raiseFormMaximize();
    // On the main form AppMinimize follows, and AppRestore after FormRestore.
    void raiseFormMinimize();
    void raiseFormRestore();
    void raiseFormResize();
    void raiseFormReposition();
    void raiseAppMinimize();
    void raiseAppRestore();
    // LeftHit, RightHit, TopHit, BottomHit for each work-area edge the window touches or crosses.
    void checkScreenEdges();
    // DragDrop with the dropped paths in shell order; the drop handle is released in every case.
    void raiseDragDrop(HDROP drop);
    bool dragActive() const noexcept { return drag_.active(); }

    // FormInterface.
    std::int32_t getId() override;
    HWND getWindow() override;
    HINSTANCE getInstance() override;
    HWND getPlayerWindow() override;
    bool isTopmost() override;
    const wchar_t* getInitialTitle() override;
    void setShapeAt(const std::wstring& x, const std::wstring& y, const std::wstring& maskPath) override;
    void callMovieFunction(const std::wstring& functionName, const std::wstring& arguments,
                           const std::wstring& delimiter) override;
    void forwardMovieCall(const std::wstring& functionName, const std::wstring& arguments,
                          const std::wstring& delimiter) override;
    void setSizeLimits(const std::wstring& maxWidth, const std::wstring& maxHeight,
                       const std::wstring& minWidth, const std::wstring& minHeight) override;
    void disableDropFiles() override;
    void enableDropFiles() override;
    void gotoFrame(const std::wstring& frame) override;
    void gotoLabel(const std::wstring& label) override;
    void hide() override;
    void clearShape() override;
    void reserved17(void* unused) override;
    void maximize() override;
    void minimize() override;
    void restore() override;
    void focus() override;
    void setStatusText(const std::wstring& text) override;
    void shake(const std::wstring& count) override;
    void show() override;
    void reserved25(void* unused) override;
    void moveToMonitor(const std::wstring& index) override;
    void setShape(const std::wstring& maskPath) override;
    std::wstring showModal() override;
    void showStatusBar() override;
    void startDrag() override;
    void stopDrag() override;
    void hideStatusBar() override;
    std::int32_t getAlpha() override;
    void setAlpha(const std::wstring& alpha) override;
    void setBaseURL(const std::wstring& url) override;
    void setBgColor(const std::wstring& color) override;
    std::int32_t getHeight() override;
    void setHeight(const std::wstring& height) override;
    bool isCreated() override;
    void setTitle(const std::wstring& title) override;
    void setTitleUnicode(const std::wstring& title) override;
    std::wstring getTitle() override;
    bool isVisible() override;
    void setVisible(const std::wstring& visible) override;
    std::int32_t getWidth() override;
    void setWidth(const std::wstring& width) override;
    std::wstring getWindowState() override;
    std::int32_t getX() override;
    void setX(const std::wstring& x) override;
    std::int32_t getY() override;
    void setY(const std::wstring& y) override;
    void showMaxButton(bool show) override;
    void showMinButton(bool show) override;
    void showSysMenu(bool show) override;
    void close() override;
    void setStyle(const std::wstring& borderStyle) override;
    void reserved57(void* unused) override;
    void setLeftMouseButton(const std::wstring& mode) override;
    void setMiddleMouseButton(const std::wstring& mode) override;
    void setRightMouseButton(const std::wstring& mode) override;
    void setMovieVariable(const std::wstring& name, const std::wstring& value) override;
    bool setScaleMode(std::int32_t mode) override;
    bool setAlignMode(std::int32_t mode) override;
    std::wstring getMovieVariable(const std::wstring& name) override;
    bool loadMovieIntoLevel(std::int32_t level, const std::wstring& url) override;
    bool trySetBaseURL(const std::wstring& url) override;
    bool trySetMovieVariable(const std::wstring& name, const std::wstring& value) override;
    void enableExitHandler() override;
    void addMenuSeparator(const std::wstring& menuName) override;
    void addMenu(const std::wstring& menuName) override;
    void addMenuItem(const std::wstring& menuName, const std::wstring& itemText) override;
    void setMenuItemChecked(const std::wstring& menuName, const std::wstring& itemText,
                            bool checked) override;
    void setMenuItemEnabled(const std::wstring& menuName, const std::wstring& itemText,
                            bool enabled) override;
    void setMenuItemVisible(const std::wstring& menuName, const std::wstring& itemText,
                            bool visible) override;
    void removeMenu(const std::wstring& menuName) override;
    void removeMenuItem(const std::wstring& menuName, const std::wstring& itemText) override;
    void setMenuHandlerMode(const std::wstring& mode) override;
    void removeTrayIcon() override;
    void addTrayMenuSeparator() override;
    void addTrayMenuItem(const std::wstring& itemText) override;
    void setTrayMenuItemChecked(const std::wstring& itemText, bool checked) override;
    void setTrayMenuItemEnabled(const std::wstring& itemText, bool enabled) override;
    void setTrayMenuItemVisible(const std::wstring& itemText, bool visible) override;
    void removeTrayMenuItem(const std::wstring& itemText) override;
    void setTrayIcon(const std::wstring& iconPath) override;
    void showBalloon(const std::wstring& title, const std::wstring& text, const std::wstring& type,
                     std::int32_t timeoutMs, const std::wstring& clickFunction) override;
    void showTrayIcon() override;
    void setTrayMenuHandlerMode(const std::wstring& mode) override;
    void setTrayIconHint(const std::wstring& hint) override;
    void disableContextMenu() override;
    void enableContextMenu() override;
    void addContextMenuSeparator() override;
    void addContextMenuItem(const std::wstring& itemText) override;
    void setContextMenuItemChecked(const std::wstring& itemText, bool checked) override;
    void setContextMenuItemEnabled(const std::wstring& itemText, bool enabled) override;
    void setContextMenuItemVisible(const std::wstring& itemText, bool visible) override;
    void removeContextMenuItem(const std::wstring& itemText) override;
    void setContextMenuHandlerMode(const std::wstring& mode) override;
    const wchar_t* getAppTrayMenuMode() override;
    void setAppTrayMenuMode(const std::wstring& mode) override;
    const wchar_t* getAppContextMenuMode() override;
    void setAppContextMenuMode(const std::wstring& mode) override;
    void setMouseMoveExits(bool exits) override;
    void setKeyPressExits(bool exits) override;
    bool invokeMovieCallback(const std::wstring& invokeText) override;
    void setCallFunctionVariable(const std::wstring& functionName,
                                 const std::wstring& joinedArguments) override;

private:
    // The player window's messages, seen first through its subclass (form_window.cpp).
    LRESULT onPlayerMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    PlayerMessageSink& playerSink() noexcept { return *this; }

    // A call into the form's player or out of it (a script call being answered, a delivery, the
    // player's own window procedure) for the life of the scope. While one is on the stack the
    // player, its site and its window stay: a close that comes meanwhile (from a modal loop or a
    // message box opened inside the call) is finished once the last of them has returned.
    class PlayerCallScope {
    public:
        explicit PlayerCallScope(Form& form) noexcept : form_(form) { ++form_.closing_.playerCalls; }
        ~PlayerCallScope() {
            if (--form_.closing_.playerCalls == 0 && form_.closing_.pending) {
                form_.postFinishClose();
            }
        }
        PlayerCallScope(const PlayerCallScope&) = delete;
        PlayerCallScope& operator=(const PlayerCallScope&) = delete;

    private:
        Form& form_;
    };
    // form.cpp: the part of a close that releases what the form holds: the player (stopped,
    // unsubclassed, destroyed), the fade thread and the window.
    void releaseClosedForm();
    void postFinishClose();
    void finishClose();

    // form_window.cpp
    // Escape and Alt+F4, as both window procedures treat them; true when the message is consumed
    // (its result is then 0).
    bool onCloseKey(UINT message, WPARAM key);
    // Screensaver mode: key down, mouse move and a left press sent to the player may end the
    // screen saver (mouseMoveExits, keyPressExits, the first cursor position).
    void applyScreensaverRules(UINT message);
    // Embedded in a parent whose client area is not the screen's size (a screen saver's preview).
    bool isPreview() const;
    bool onSize(WPARAM wParam);
    void onDpiChanged(const RECT& suggested);
    void fitFrameToDpi(HWND window, int clientWidth, int clientHeight, DWORD style, DWORD exStyle);
    void onSystemCommand(WPARAM command);
    void onPaint();
    void onClose();
    void onNotify(const NMHDR* header, LRESULT& result, bool& handled);
    void onWindowDestroyed(HWND window);
    // form_window.cpp: menu commands, the menu bar's opening, the tray's messages; true when
    // the message is consumed (result 0).
    bool onMenuMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // A right-button release over the player: the context menu; true when consumed.
    void onPlayerRightButtonUp(HWND window, LPARAM lParam);
    void placePlayer();
    // form_event_raising.cpp
    void deliverEvent(const MovieEvent& event);
    WindowSizes windowSizes() const;

    void moveWindowTo(int x, int y, int width, int height);
    // Taller by `height` (shorter when negative), for the status bar.
    void growBy(int height);

    // The record's and the slots' options for closing and stacking.
    struct Options {
        bool escapeCloses = true;
        bool altF4Closes = true;
        bool exitHandler = false;
        bool topmost = false;
    };
    // Where closing stands: the calls into or out of the player on the stack and a close waiting
    // for them (PlayerCallScope), a close that came from the system menu, the end of the run.
    struct Closing {
        int playerCalls = 0;
        bool pending = false;
        bool fromSystemMenu = false;
        bool exitRequested = false;
    };
    // The monitors moveToMonitor counts, listed on its first call, and the form's current one.
    struct Monitors {
        std::vector<RECT> rects;
        int current = 0;
    };
    // The action modes of the context and tray menus when this form's slots set them.
    struct MenuModes {
        std::wstring context = L"function";
        std::wstring tray = L"function";
    };

    PlayerHost& player_;
    FormServices& services_;

    HINSTANCE instance_ = nullptr;
    std::int32_t id_ = 0;
    HWND ownerWindow_ = nullptr;
    // The parent of an embedded form (a screen saver's preview), or null.
    HWND embeddingParent_ = nullptr;
    std::wstring title_;
    std::wstring flashVars_;
    Options options_;
    Closing closing_;
    Monitors monitors_;
    MenuModes menuModes_;

    // Taken at WM_NCCREATE and given up when the window goes, whoever destroys it (the main
    // form's window takes the windows it owns with it).
    UniqueWindow formWindow_;
    // The player window and what depends on the form's kind; windowed until a transparent form
    // is created.
    std::unique_ptr<PlayerSurface> surface_;
    Fader fader_;
    // The mouse buttons' modes and dragging (its slots in form_drag.cpp).
    DragTracker drag_{*this};
    StatusBar statusBar_;
    MenuBar menuBar_;
    WindowShape shape_;
    SizeLimits sizeLimits_;
    // The screensaver options and the first cursor position the player window saw.
    ScreensaverOptions screensaver_;
};

} // namespace vz
