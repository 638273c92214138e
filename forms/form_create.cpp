// Creating a form's windows and player from its settings, then loading its movie.
#include "forms/form.h"
#include "forms/form_placement.h"
#include "forms/form_window_styles.h"
#include "forms/movie_loader.h"
#include "forms/window_dpi.h"
#include "platform/colour.h"
#include "platform/trace.h"

namespace vz {

// A parent whose client area matches the primary screen in both width and height does not count as
// a preview; a difference in either one is enough. On a 1920 by 1080 screen a 152 by 112 parent
// gives true and a 1920 by 1080 parent gives false.
bool Form::isPreview() const {
    if (!embeddingParent_) {
        return false;
    }
    RECT area{};
    GetClientRect(embeddingParent_, &area);
    return area.right - area.left != GetSystemMetrics(SM_CXSCREEN) ||
           area.bottom - area.top != GetSystemMetrics(SM_CYSCREEN);
}

// Takes the settings by value because the chosen movie is moved out of them further down. The
// result is true only when both the window and its movie were made. A fader that does not start
// ends the call before any window exists.
bool Form::createFromSettings(HINSTANCE instance, FormSettings settings, const std::wstring& tempFolder) {
    instance_ = instance;
    if (!fader_.start()) {
        return false;
    }

    name = settings.name;
    const FormPlacement place =
        computePlacement(settings, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));

    options_.escapeCloses = settings.escapeCloses;
    options_.altF4Closes = settings.altF4Closes;
    options_.topmost = settings.alwaysOnTop;
    shape_.setShaped(settings.windowType == WindowType::Shaped);
    transparent = settings.windowType == WindowType::Transparent;
    // Fades apply to layered and transparent forms only; for other window types both flags go in
    // as false, whatever the record says.
    const bool fades = settings.windowType == WindowType::Layered || transparent;
    fader_.configure(fades && settings.fadeIn == 1, fades && settings.fadeOut == 1, settings.alpha);
    drag_.setMode(MouseButton::Left, settings.leftButton);
    drag_.setMode(MouseButton::Middle, settings.middleButton);
    drag_.setMode(MouseButton::Right, settings.rightButton);

    // Form 0 is owned by the services' hidden window, other forms by ownerWindow_. Windows keeps
    // an owned window above its owner and destroys it along with the owner.
    HWND owner = id_ == 0 ? services_.hiddenOwnerWindow() : ownerWindow_;
    const bool fullScreen = id_ == 0 && (services_.kioskMode() || services_.screensaverCoversScreen());

    const bool created = transparent ? createTransparent(instance, place.x, place.y, place.width,
                                                         place.height, settings, owner)
                                     : createWindowed(instance, place.x, place.y, place.width, place.height,
                                                      settings, owner, fullScreen);

    surface_->subclass();
    HWND playerWindow = surface_->window();

    bool loaded = false;
    if (created) {
        player_.putStandardMenu(playerWindow, true);
        SetWindowTextW(formWindow_.get(), settings.title.c_str());
        title_ = settings.title;

        const std::wstring workingDirectory = services_.workingDirectory();
        // The lambda holds its own copy of the directory, so requests answered after this function
        // has returned do not depend on the local variable.
        player_.setResourceHandler(playerWindow, [workingDirectory](const std::wstring& url) {
            return answerResourceRequest(url, workingDirectory);
        });

        MovieLoadRequest request;
        request.formId = id_;
        // A preview plays the record's second movie when there is one.
        const bool preview = isPreview() && movieVersion(settings.previewMovie);
        // Both branches are lvalues, so the move empties whichever movie was picked. Read the
        // version from request.movie from here on, not from settings.
        request.movie = std::move(preview ? settings.previewMovie : settings.movie);
        request.backgroundColor = settings.backgroundColor;
        request.scalingOn = settings.scalingOn;
        request.showAllScaling = settings.showAllScaling;
        request.fixedPlayerSize = settings.fixedPlayerSize;
        request.flashVars = flashVars_;
        request.tempFolder = tempFolder;
        request.workingDirectory = workingDirectory;
        // Movies up to version 8 get the bridge movie as well: 8 does, 9 does not, and neither
        // does a movie whose version cannot be told.
        if (const std::optional<std::uint8_t> version = movieVersion(request.movie);
            version && *version <= 8) {
            request.bridgeMovie = services_.bridgeMovie();
        }
        loaded = loadMovie(player_, playerWindow, std::move(request));
        if (loaded) {
            fader_.movieLoaded();
        }
    }

    // Limited to forms whose window was made, so that a failed creation is not also reported as a
    // failed movie.
    if (created && !loaded) {
        VZ_TRACE_ERROR(L"load the form's movie", 0);
    }
    if (id_ == 0 && playerWindow) {
        HWND inner = player_.innerWindow(playerWindow);
        SetFocus(inner ? inner : playerWindow);
    }
    return created && loaded;
}

// Settles style and rectangle first, then makes the form window, its opacity and mask, and the
// player window last, as that one needs the finished client area. After a false return, surface_
// still holds the new surface.
bool Form::createWindowed(HINSTANCE instance, int x, int y, int width, int height,
                          const FormSettings& settings, HWND ownerWindow, bool fullScreen) {
    auto made = std::make_unique<WindowedPlayerSurface>(player_, playerSink());
    // Ownership moves to surface_ on the next line; this reference keeps the concrete type at hand
    // for setFixedSize and create.
    WindowedPlayerSurface& surface = *made;
    surface_ = std::move(made);
    if (settings.fixedPlayerSize) {
        surface.setFixedSize(settings.playerWidth, settings.playerHeight,
                             colorRefFromRgb(settings.surroundColor));
    }
    const WindowStyles styles = formWindowStyles(settings);
    DWORD style = styles.style;
    DWORD exStyle = styles.exStyle;

    int windowWidth = 0;
    int windowHeight = 0;
    const bool screensaverScreen = fullScreen && services_.screensaverCoversScreen();
    if (embeddingParent_) {
        // Embedded (a screen saver's preview): a child filling the parent's client area.
        RECT area{};
        GetClientRect(embeddingParent_, &area);
        style = WS_CHILD | WS_VISIBLE;
        exStyle = 0;
        // A child's position is relative to its parent's client area, so the computed screen
        // position is dropped here.
        x = 0;
        y = 0;
        windowWidth = area.right - area.left;
        windowHeight = area.bottom - area.top;
        ownerWindow = embeddingParent_;
    } else if (screensaverScreen) {
        // A running screen saver: every monitor, above everything, no taskbar button.
        style = WS_POPUP | WS_VISIBLE;
        exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
        // The virtual screen's origin can be negative. With a second 1920-wide monitor to the left
        // of an equal primary one, x is -1920 and the width 3840.
        x = GetSystemMetrics(SM_XVIRTUALSCREEN);
        y = GetSystemMetrics(SM_YVIRTUALSCREEN);
        windowWidth = GetSystemMetrics(SM_CXVIRTUALSCREEN);
        windowHeight = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    } else if (fullScreen) {
        style = WS_POPUP | WS_VISIBLE;
        exStyle = 0;
        windowWidth = GetSystemMetrics(SM_CXSCREEN);
        windowHeight = GetSystemMetrics(SM_CYSCREEN);
    } else {
        // The record gives the client size, so the frame is added around it. With 8-pixel borders
        // and 31 pixels above the client, 800 by 600 becomes 816 by 639. Only the size is taken
        // from r; x and y remain the outer corner.
        RECT r{x, y, x + width, y + height};
        AdjustWindowRectEx(&r, style, FALSE, exStyle);
        windowWidth = r.right - r.left;
        windowHeight = r.bottom - r.top;
    }

    // No splash over a preview or in front of a running screen saver.
    if (id_ == 0 && !embeddingParent_ && !screensaverScreen) {
        services_.showSplash();
    }

    // The window procedure takes the window into formWindow_ as it is created.
    HWND window = CreateWindowExW(exStyle, kFormWindowClass, L"", style | WS_CLIPCHILDREN, x, y, windowWidth,
                                  windowHeight, ownerWindow, nullptr, instance, this);
    if (!window) {
        VZ_TRACE_LAST_ERROR(L"create the form window");
        return false;
    }
    // Has to follow creation, since the DPI is read from the window itself. Embedded and
    // full-screen windows were given outer sizes, so they are left out.
    if (!embeddingParent_ && !fullScreen) {
        fitFrameToDpi(window, width, height, style | WS_CLIPCHILDREN, exStyle);
    }
    // An embedded or screen-saver form keeps the size it was given: the start state does not apply.
    const bool startState = settings.visibleAtStart && !embeddingParent_ && !screensaverScreen;
    // Both calls would show a hidden window, which is why visibleAtStart is part of startState.
    if (startState && settings.initialState == InitialState::Maximised) {
        ShowWindow(window, SW_SHOWMAXIMIZED);
    } else if (startState && settings.initialState == InitialState::Minimised) {
        ShowWindow(window, SW_SHOWMINIMIZED);
    }

    // With a fade-in the form starts at 0, so it is not seen at its target opacity beforehand. The
    // fader is told the same value to keep its record in step with the window.
    if (settings.windowType == WindowType::Layered) {
        const int start = fader_.fadeInEnabled() ? 0 : fader_.targetAlpha();
        setOpacity(start);
        fader_.setCurrentAlpha(start);
    }

    // A shaped form without a usable mask fails here rather than appearing as a plain rectangle.
    if (shape_.shaped()) {
        if (!settings.maskImage || !shape_.load(*settings.maskImage)) {
            VZ_TRACE_ERROR(L"make the shaped form's mask", 0);
            return false;
        }
        shape_.apply(window, 0, 0);
    }

    UpdateWindow(window);
    if (options_.topmost) {
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    }

    // Read this late because the DPI fit and the start state may both have changed the client area
    // since creation.
    RECT client{};
    GetClientRect(window, &client);
    if (!surface.create(window, client)) {
        VZ_TRACE_ERROR(L"create the player window", 0);
        return false;
    }
    return true;
}

// Keeps the client size and replaces only the frame's share of the window. The adjusted rectangle
// may start at negative coordinates, so its differences are used and SWP_NOMOVE leaves the
// position alone.
void Form::fitFrameToDpi(HWND window, int clientWidth, int clientHeight, DWORD style, DWORD exStyle) {
    // The client size is the record's in pixels. The frame was measured for the system's DPI; a
    // per-monitor aware application's window on a monitor of another DPI has a frame of that DPI.
    const UINT dpi = windowDpi(window);
    if (dpi == systemDpi()) {
        return;
    }
    RECT r{0, 0, clientWidth, clientHeight};
    adjustWindowRectForDpi(r, style, exStyle, dpi);
    SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Form::createTransparent(HINSTANCE instance, int x, int y, int width, int height,
                             const FormSettings& settings, HWND ownerWindow) {
    if (!player_.transparencyAvailable()) {
        return false;
    }
    auto surface = std::make_unique<TransparentPlayerSurface>(player_, playerSink());
    TransparentPlayerSurface& player = *surface;
    surface_ = std::move(surface);
    HWND window = CreateWindowExW(WS_EX_LAYERED, kFormWindowClass, L"", WS_VISIBLE | WS_SYSMENU, x, y, width,
                                  height, ownerWindow, nullptr, instance, this);
    if (!window) {
        VZ_TRACE_LAST_ERROR(L"create the transparent form window");
        return false;
    }
    SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_LAYERED);
    // Alpha 0 keeps the window unseen, despite WS_VISIBLE, while the player is being created; the
    // opacity calls at the end reveal it.
    SetLayeredWindowAttributes(window, 0, 0, LWA_ALPHA);

    if (!player.create(window, x, y, width, height)) {
        VZ_TRACE_ERROR(L"create the transparent player window", 0);
        return false;
    }
    // No splash over a preview or in front of a running screen saver.
    if (id_ == 0 && !embeddingParent_ && !services_.screensaverCoversScreen()) {
        services_.showSplash();
    }
    int show = SW_SHOW;
    // Hidden wins over the initial state: a form not visible at start is neither minimised nor
    // maximised.
    if (!settings.visibleAtStart) {
        show = SW_HIDE;
    } else if (settings.initialState == InitialState::Minimised) {
        show = SW_MINIMIZE;
    } else if (settings.initialState == InitialState::Maximised) {
        show = SW_SHOWMAXIMIZED;
    }
    player.start(show, options_.topmost);
    int target = fader_.targetAlpha();
    // Window alpha is a byte, so 300 becomes 255 and -5 becomes 0. The clamped value goes back to
    // the fader, so that its target is one the window can reach.
    target = target < 0 ? 0 : (target > 255 ? 255 : target);
    fader_.setTargetAlpha(target);
    setOpacity(target);
    const int start = fader_.fadeInEnabled() ? 0 : target;
    setOpacity(start);
    fader_.setCurrentAlpha(start);
    SetFocus(window);
    return true;
}

} // namespace vz
