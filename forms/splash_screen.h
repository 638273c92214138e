// The splash screen: a top-most pop-up showing a bitmap for the project's display time, then
// raising the application event SplashClosed on the main form.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace vz {

class FormInterface;

inline constexpr wchar_t kSplashWindowClass[] = L"PELKLOAM3SPLASHWINDOW";
inline constexpr UINT_PTR kSplashTimerId = 13107;

// A device-dependent bitmap from the bytes of a Windows bitmap file ("BM", info header after
// the 14-byte file header, pixels at the file header's offset); null when they are not one.
HBITMAP bitmapFromBmpFile(const std::vector<std::uint8_t>& image);

class SplashScreen {
public:
    SplashScreen() = default;
    ~SplashScreen();
    SplashScreen(const SplashScreen&) = delete;
    SplashScreen& operator=(const SplashScreen&) = delete;

    // Shows the image for `displayTimeMs`; false (nothing shown) when the class cannot be
    // registered, the image is no BMP, or the window cannot be created. Any earlier splash is
    // destroyed first.
    bool show(HINSTANCE instance, const std::vector<std::uint8_t>& image, int displayTimeMs, HWND owner,
              int x, int y, int width, int height, FormInterface* target);
    // Deletes the bitmap, destroys the window and clears the closed flag.
    void destroy();

    bool closed() const noexcept { return closed_; }
    HWND window() const noexcept { return window_; }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void onTimer();

    HBITMAP bitmap_ = nullptr;
    HWND window_ = nullptr;
    int displayTimeMs_ = 0;
    DWORD lastTick_ = 0;
    DWORD elapsed_ = 0;
    FormInterface* target_ = nullptr;
    bool closed_ = false;
};

} // namespace vz
