// Creating a form's windows and player from its settings, then loading its movie.
#include "forms/form.h"
#include "forms/form_placement.h"
#include "forms/movie_loader.h"
#include "forms/window_dpi.h"
#include "platform/colour.h"
#include "platform/trace.h"

namespace vz {

namespace {

constexpr std::uint32_t kBorderBits[] = {
    kStyleBorderStandard,     kStyleBorderSizeableStandard, kStyleBorderTool,
    kStyleBorderSizeableTool, kStyleBorderDialog,           kStyleBorderNone,
};

bool transparentStartsHidden(std::uint32_t flags) {
    return (flags & kStyleVisible) == 0;
}

} // namespace

bool Form::isPreview() const {
    if (!embeddingParent_) {
        return false;
    }
    RECT area{};
    GetClientRect(embeddingParent_, &area);
    return area.right - area.left != GetSystemMetrics(SM_CXSCREEN) ||
           area.bottom - area.top != GetSystemMetrics(SM_CYSCREEN);
}

bool Form::createFromSettings(HINSTANCE instance, FormSettings settings, const std::wstring& tempFolder) {
    instance_ = instance;
    if (!startFadeThread()) {
        return false;
    }

    name = settings.name;
    const FormPlacement place =
        computePlacement(settings, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));

    std::uint32_t flags = 0;
    if (settings.maximizeBox) {
        flags |= kStyleMaximizeBox;
    }
    if (settings.minimizeBox) {
        flags |= kStyleMinimizeBox;
    }
    if (settings.systemMenu) {
        flags |= kStyleSystemMenu;
    }
    if (settings.borderStyle >= 0 && settings.borderStyle <= 5) {
        flags |= kBorderBits[settings.borderStyle];
    }
    if (settings.initialState == InitialState::Minimised) {
        flags |= kStyleStartMinimized;
    } else if (settings.initialState == InitialState::Maximised) {
        flags |= kStyleStartMaximized;
    }
    escapeCloses_ = settings.escapeCloses;
    altF4Closes_ = settings.altF4Closes;
    if (settings.visibleAtStart) {
        flags |= kStyleVisible;
    }
    if (settings.alwaysOnTop) {
        flags |= kStyleTopmost;
    }
    if (settings.scalingOn) {
        flags |= kStyleScaling;
    }
    if (settings.showAllScaling) {
        flags |= kStyleShowAll;
    }
    if (settings.fixedPlayerSize) {
        flags |= kStyleFixedPlayerSize;
        playerWidth_ = settings.playerWidth;
        playerHeight_ = settings.playerHeight;
        surroundColor_ = colorRefFromRgb(settings.surroundColor);
    }
    if (settings.windowType == WindowType::Layered) {
        flags |= kStyleLayered;
    } else if (settings.windowType == WindowType::Shaped) {
        flags |= kStyleShaped;
    } else if (settings.windowType == WindowType::Transparent) {
        transparent = true;
    }
    styleFlags_ = flags;

    const bool fades = (flags & kStyleLayered) != 0 || transparent;
    fadeIn_.store(fades && settings.fadeIn == 1);
    fadeOut_.store(fades && settings.fadeOut == 1);
    fadeStepMs_.store(10);
    targetAlpha_.store(settings.alpha);
    leftButtonMode_ = settings.leftButton;
    middleButtonMode_ = settings.middleButton;
    rightButtonMode_ = settings.rightButton;

    HWND owner = id_ == 0 ? services_.hiddenOwnerWindow() : ownerWindow_;
    const bool fullScreen = id_ == 0 && (services_.kioskMode() || services_.screensaverCoversScreen());

    const bool created = transparent ? createTransparent(instance, place.x, place.y, place.width,
                                                         place.height, settings, owner)
                                     : createWindowed(instance, place.x, place.y, place.width, place.height,
                                                      settings, owner, fullScreen);

    if (playerWindow_) {
        subclassPlayer();
    }

    bool loaded = false;
    if (created) {
        paintSurround_ = true;
        player_.putStandardMenu(playerWindow_, true);
        SetWindowTextW(formWindow_.get(), settings.title.c_str());
        title_ = settings.title;

        const std::wstring workingDirectory = services_.workingDirectory();
        player_.setResourceHandler(playerWindow_, [workingDirectory](const std::wstring& url) {
            return answerResourceRequest(url, workingDirectory);
        });

        MovieLoadRequest request;
        request.formId = id_;
        // A preview plays the record's second movie when there is one.
        const bool preview = isPreview() && movieVersion(settings.previewMovie);
        request.movie = std::move(preview ? settings.previewMovie : settings.movie);
        request.backgroundColor = settings.backgroundColor;
        request.scalingOn = settings.scalingOn;
        request.showAllScaling = settings.showAllScaling;
        request.fixedPlayerSize = settings.fixedPlayerSize;
        request.flashVars = flashVars_;
        request.tempFolder = tempFolder;
        request.workingDirectory = workingDirectory;
        if (const std::optional<std::uint8_t> version = movieVersion(request.movie);
            version && *version <= 8) {
            request.bridgeMovie = services_.bridgeMovie();
        }
        loaded = loadMovie(player_, playerWindow_, std::move(request));
        if (loaded) {
            movieLoaded_.store(true);
        }
    }

    if (created && !loaded) {
        VZ_TRACE_ERROR(L"load the form's movie", 0);
    }
    if (id_ == 0 && playerWindow_) {
        HWND inner = player_.innerWindow(playerWindow_);
        SetFocus(inner ? inner : playerWindow_);
    }
    return created && loaded;
}

bool Form::createWindowed(HINSTANCE instance, int x, int y, int width, int height,
                          const FormSettings& settings, HWND ownerWindow, bool fullScreen) {
    const std::uint32_t flags = styleFlags_;
    DWORD style = WS_CLIPCHILDREN | WS_CAPTION;
    if (flags & kStyleMinimizeBox) {
        style |= WS_MINIMIZEBOX;
    }
    if (flags & kStyleMaximizeBox) {
        style |= WS_MAXIMIZEBOX;
    }
    if (flags & kStyleSystemMenu) {
        style |= WS_SYSMENU;
    }
    DWORD exStyle = 0;
    if (settings.popupFrame) {
        style = WS_POPUP | WS_CLIPCHILDREN | WS_BORDER | WS_SYSMENU;
    }
    if (flags & kStyleBorderSizeableStandard) {
        style |= WS_THICKFRAME;
    } else if (flags & kStyleBorderTool) {
        exStyle = WS_EX_TOOLWINDOW;
    } else if (flags & kStyleBorderSizeableTool) {
        style |= WS_THICKFRAME;
        exStyle = WS_EX_TOOLWINDOW;
    } else if (flags & kStyleBorderDialog) {
        style = settings.popupFrame ? (WS_POPUP | WS_CLIPCHILDREN | WS_DLGFRAME)
                                    : (WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU);
    } else if (flags & kStyleBorderNone) {
        style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU;
    }
    if (flags & kStyleLayered) {
        exStyle |= WS_EX_LAYERED;
    }
    if (flags & kStyleShaped) {
        style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU;
    }
    if (flags & kStyleStartMinimized) {
        style |= WS_MINIMIZE;
    } else if (flags & kStyleStartMaximized) {
        style |= WS_MAXIMIZE;
    }
    if (flags & kStyleVisible) {
        style |= WS_VISIBLE;
    }

    int windowWidth = 0;
    int windowHeight = 0;
    const bool screensaverScreen = fullScreen && services_.screensaverCoversScreen();
    if (embeddingParent_) {
        // Embedded (a screen saver's preview): a child filling the parent's client area.
        RECT area{};
        GetClientRect(embeddingParent_, &area);
        style = WS_CHILD | WS_VISIBLE;
        exStyle = 0;
        x = 0;
        y = 0;
        windowWidth = area.right - area.left;
        windowHeight = area.bottom - area.top;
        ownerWindow = embeddingParent_;
    } else if (screensaverScreen) {
        // A running screen saver: every monitor, above everything, no taskbar button.
        style = WS_POPUP | WS_VISIBLE;
        exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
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
    if (!embeddingParent_ && !fullScreen) {
        fitFrameToDpi(window, width, height, style | WS_CLIPCHILDREN, exStyle);
    }
    // An embedded or screen-saver form keeps the size it was given: the start state does not apply.
    const bool startState = (flags & kStyleVisible) && !embeddingParent_ && !screensaverScreen;
    if (startState && (flags & kStyleStartMaximized)) {
        ShowWindow(window, SW_SHOWMAXIMIZED);
    } else if (startState && (flags & kStyleStartMinimized)) {
        ShowWindow(window, SW_SHOWMINIMIZED);
    }

    if (flags & kStyleLayered) {
        const int start = fadeIn_.load() ? 0 : targetAlpha_.load();
        setOpacity(start);
        currentAlpha_.store(start);
    }

    if (flags & kStyleShaped) {
        if (!settings.maskImage || !makeMaskBitmap(*settings.maskImage)) {
            VZ_TRACE_ERROR(L"make the shaped form's mask", 0);
            return false;
        }
        applyShape(0, 0);
    }

    UpdateWindow(window);
    if (flags & kStyleTopmost) {
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    }

    RECT client{};
    GetClientRect(window, &client);
    playerWindow_ = player_.createWindowedPlayer(window, client);
    if (!playerWindow_) {
        VZ_TRACE_ERROR(L"create the player window", 0);
        return false;
    }
    player_.putWMode(playerWindow_, L"opaque");
    if (flags & kStyleFixedPlayerSize) {
        MoveWindow(playerWindow_, client.right / 2 - playerWidth_ / 2, client.bottom / 2 - playerHeight_ / 2,
                   playerWidth_, playerHeight_, TRUE);
    }
    return true;
}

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

bool Form::createTransparent(HINSTANCE instance, int x, int y, int width, int height, const FormSettings&,
                             HWND ownerWindow) {
    if (!player_.transparencyAvailable()) {
        return false;
    }
    const std::uint32_t flags = styleFlags_;
    HWND window = CreateWindowExW(WS_EX_LAYERED, kFormWindowClass, L"", WS_VISIBLE | WS_SYSMENU, x, y, width,
                                  height, ownerWindow, nullptr, instance, this);
    if (!window) {
        VZ_TRACE_LAST_ERROR(L"create the transparent form window");
        return false;
    }
    SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_LAYERED);
    SetLayeredWindowAttributes(window, 0, 0, LWA_ALPHA);

    playerWindow_ = player_.createTransparentPlayer(window, x, y, width, height);
    if (!playerWindow_) {
        VZ_TRACE_ERROR(L"create the transparent player window", 0);
        return false;
    }
    // No splash over a preview or in front of a running screen saver.
    if (id_ == 0 && !embeddingParent_ && !services_.screensaverCoversScreen()) {
        services_.showSplash();
    }
    UpdateWindow(playerWindow_);
    int show = SW_SHOW;
    if (transparentStartsHidden(flags)) {
        show = SW_HIDE;
    } else if (flags & kStyleStartMinimized) {
        show = SW_MINIMIZE;
    } else if (flags & kStyleStartMaximized) {
        show = SW_SHOWMAXIMIZED;
    }
    ShowWindow(playerWindow_, show);
    if (flags & kStyleTopmost) {
        SetWindowPos(playerWindow_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    }
    int target = targetAlpha_.load();
    target = target < 0 ? 0 : (target > 255 ? 255 : target);
    targetAlpha_.store(target);
    setOpacity(target);
    const int start = fadeIn_.load() ? 0 : target;
    setOpacity(start);
    currentAlpha_.store(start);
    SetFocus(window);
    return true;
}

} // namespace vz
