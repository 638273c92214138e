// The splash screen: a top-most pop-up showing a bitmap for the project's display time, then
// raising the application event SplashClosed on the main form.
#pragma once

#include "platform/win_handles.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace vz {

class FormInterface;

inline constexpr wchar_t kSplashWindowClass[] = L"PELKLOAM3SPLASHWINDOW";
inline constexpr UINT_PTR kSplashTimerId = 13107;

class SplashScreen {
public:
    SplashScreen() = default;
    ~SplashScreen();
    SplashScreen(const SplashScreen&) = delete;
    SplashScreen& operator=(const SplashScreen&) = delete;

    // Shows the image (the bytes of a bitmap file) for `displayTimeMs`; false (nothing shown)
    // when the class cannot be registered, the bytes are no bitmap the system may safely read,
    // or the window cannot be created. Any earlier splash is destroyed first.
    bool show(HINSTANCE instance, const std::vector<std::uint8_t>& image, int displayTimeMs, HWND owner,
              int x, int y, int width, int height, FormInterface* target);
    // Dispatches messages until the splash has closed itself (or its window is gone), then
    // destroys it with a short pause on each side, as start-up waits for it.
    void waitUntilClosed();
    // Deletes the bitmap, destroys the window and clears the closed flag.
    void destroy();

    bool closed() const noexcept { return closed_; }
    HWND window() const noexcept { return window_.get(); }

    LRESULT onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void onPaint(HWND window);
    void onTimer();

    UniqueBitmap bitmap_;
    UniqueWindow window_;
    int displayTimeMs_ = 0;
    DWORD lastTick_ = 0;
    DWORD elapsed_ = 0;
    FormInterface* target_ = nullptr;
    bool closed_ = false;
};

} // namespace vz
