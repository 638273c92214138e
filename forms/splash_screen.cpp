/*
 * Shows a bitmap in a topmost pop-up for a given time, then tells a target form that it closed.
 * show prepares the bitmap, window and timer; the ticks reach onTimer through the thread's message
 * loop and add up the elapsed time until it hides the window and sets closed_. waitUntilClosed
 * runs such a loop until then and afterwards frees everything through destroy.
 */
#include "forms/splash_screen.h"

#include "bridge/movie_delivery.h"
#include "forms/bmp_bitmap.h"
#include "forms/form_events.h"
#include "platform/window_proc.h"
#include "sdk/form_interface.h"

#include <mmsystem.h>

namespace vz {

SplashScreen::~SplashScreen() {
    destroy();
}

void SplashScreen::destroy() {
    if (window_) {
        KillTimer(window_.get(), kSplashTimerId);
        // Nothing the window still receives while it goes reaches this object.
        detachWindowObject(window_.get());
        window_.reset();
    }
    // The bitmap goes after the window, whose painting reads it.
    bitmap_.reset();
    // show starts by calling destroy, so a reused object begins as not closed; a leftover true
    // would end waitUntilClosed at once.
    closed_ = false;
}

bool SplashScreen::show(HINSTANCE instance, const std::vector<std::uint8_t>& image, int displayTimeMs,
                        HWND owner, int x, int y, int width, int height, FormInterface* target) {
    destroy();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &windowProcedure<SplashScreen, &SplashScreen::onMessage>;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kSplashWindowClass;
    // The class stays registered after a splash is destroyed, so a later show finds it existing
    // and carries on.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return false;
    }
    // Converted before the window is made, so an unusable image fails without leaving a window
    // behind.
    bitmap_ = screenBitmapFromBmp(image);
    if (!bitmap_) {
        return false;
    }
    target_ = target;
    displayTimeMs_ = displayTimeMs;
    elapsed_ = 0;
    window_.reset(CreateWindowExW(0, kSplashWindowClass, L"", WS_POPUP, x, y, width, height, owner, nullptr,
                                  instance, this));
    if (!window_) {
        bitmap_.reset();
        return false;
    }
    SetWindowPos(window_.get(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ShowWindow(window_.get(), SW_SHOW);
    SetTimer(window_.get(), kSplashTimerId, 20, nullptr);
    // Timer messages arrive only through the message loop, so no tick can be handled before this
    // start time is stored.
    lastTick_ = timeGetTime();
    return true;
}

void SplashScreen::waitUntilClosed() {
    MSG msg;
    // The second test covers a window destroyed from outside: WM_NCDESTROY then releases the
    // handle, and IsWindow is false for null.
    while (!closed_ && IsWindow(window_.get())) {
        // Peeking first keeps GetMessageW from blocking on an empty queue, so the loop condition
        // is tested again soon.
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (GetMessageW(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        Sleep(0);
    }
    Sleep(25);
    destroy();
    Sleep(25);
}

LRESULT SplashScreen::onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        onPaint(window);
        return 0;
    case WM_TIMER:
        if (wParam == kSplashTimerId) {
            onTimer();
            return 0;
        }
        break;
    case WM_NCDESTROY:
        // Destroyed from outside (its owner went): the handle is no longer ours.
        if (window_.get() == window) {
            (void)window_.release();
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void SplashScreen::onPaint(HWND window) {
    PaintGuard paint(window);
    if (!paint.dc() || !bitmap_) {
        return;
    }
    BITMAP bm{};
    GetObjectW(bitmap_.get(), sizeof(bm), &bm);
    RECT client{};
    GetClientRect(window, &client);
    UniqueDc memory(CreateCompatibleDC(paint.dc()));
    SelectObjectGuard select(memory.get(), bitmap_.get());
    // Fills the client area without keeping proportions: a 200x100 bitmap in a 400x400 window is
    // doubled in width and quadrupled in height.
    StretchBlt(paint.dc(), 0, 0, client.right, client.bottom, memory.get(), 0, 0, bm.bmWidth, bm.bmHeight,
               SRCCOPY);
}

void SplashScreen::onTimer() {
    const DWORD now = timeGetTime();
    // The unsigned difference stays right when the millisecond clock wraps: from 0xFFFFFFF0 to
    // 0x10 is 32 ms.
    elapsed_ += now - lastTick_;
    lastTick_ = now;
    // The time must be exceeded, not just reached: with 1000 ms, a tick at exactly 1000 keeps the
    // splash open. A negative time closes it on the first tick.
    if (closed_ || static_cast<long long>(elapsed_) <= displayTimeMs_) {
        return;
    }
    // The window is only hidden here; destroy frees it later.
    ShowWindow(window_.get(), SW_HIDE);
    KillTimer(window_.get(), kSplashTimerId);
    // Marked closed before the event: a handler that pumps messages (a message box) must find the
    // splash closed already.
    closed_ = true;
    if (target_) {
        const MovieEvent event = splashClosedEvent();
        raiseMovieEvent(*target_, event.handler, event.arguments, event.delimiter, event.type, event.object,
                        event.fields);
    }
}

} // namespace vz
