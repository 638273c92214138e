#include "forms/splash_screen.h"

#include "sdk/form_interface.h"

#include <mmsystem.h>

#include <cstring>

namespace vz {

HBITMAP bitmapFromBmpFile(const std::vector<std::uint8_t>& image) {
    constexpr std::size_t kFileHeader = 14;
    if (image.size() < kFileHeader + sizeof(BITMAPINFOHEADER) || image[0] != 'B' || image[1] != 'M') {
        return nullptr;
    }
    std::uint32_t bitsOffset = 0;
    std::memcpy(&bitsOffset, image.data() + 10, sizeof(bitsOffset));
    BITMAPINFOHEADER info{};
    std::memcpy(&info, image.data() + kFileHeader, sizeof(info));
    const long long rowBytes = ((static_cast<long long>(info.biWidth) * info.biBitCount + 31) / 32) * 4;
    const long long rows = info.biHeight < 0 ? -static_cast<long long>(info.biHeight) : info.biHeight;
    // Refuse headers whose pixels would run past the end of the bytes.
    if (info.biSize < sizeof(BITMAPINFOHEADER) || info.biWidth <= 0 || rows <= 0 ||
        info.biCompression != BI_RGB || bitsOffset >= image.size() ||
        rowBytes * rows > static_cast<long long>(image.size() - bitsOffset)) {
        return nullptr;
    }
    // The info header and any colour table follow the file header.
    const auto* bitmapInfo = reinterpret_cast<const BITMAPINFO*>(image.data() + kFileHeader);
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap =
        CreateDIBitmap(screen, &info, CBM_INIT, image.data() + bitsOffset, bitmapInfo, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

SplashScreen::~SplashScreen() {
    destroy();
}

void SplashScreen::destroy() {
    if (window_) {
        KillTimer(window_, kSplashTimerId);
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
        window_ = nullptr;
    }
    if (bitmap_) {
        DeleteObject(bitmap_);
        bitmap_ = nullptr;
    }
    closed_ = false;
}

bool SplashScreen::show(HINSTANCE instance, const std::vector<std::uint8_t>& image, int displayTimeMs,
                        HWND owner, int x, int y, int width, int height, FormInterface* target) {
    destroy();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &SplashScreen::windowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kSplashWindowClass;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return false;
    }
    bitmap_ = bitmapFromBmpFile(image);
    if (!bitmap_) {
        return false;
    }
    target_ = target;
    displayTimeMs_ = displayTimeMs;
    elapsed_ = 0;
    window_ = CreateWindowExW(0, kSplashWindowClass, L"", WS_POPUP, x, y, width, height, owner, nullptr,
                              instance, this);
    if (!window_) {
        DeleteObject(bitmap_);
        bitmap_ = nullptr;
        return false;
    }
    SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ShowWindow(window_, SW_SHOW);
    SetTimer(window_, kSplashTimerId, 20, nullptr);
    lastTick_ = timeGetTime();
    return true;
}

LRESULT CALLBACK SplashScreen::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return 0;
    }
    auto* splash = reinterpret_cast<SplashScreen*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!splash) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(window, &ps);
        if (dc && splash->bitmap_) {
            BITMAP bm{};
            GetObjectW(splash->bitmap_, sizeof(bm), &bm);
            RECT client{};
            GetClientRect(window, &client);
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(memory, splash->bitmap_);
            StretchBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
            SelectObject(memory, old);
            DeleteDC(memory);
        }
        EndPaint(window, &ps);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kSplashTimerId) {
            splash->onTimer();
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void SplashScreen::onTimer() {
    const DWORD now = timeGetTime();
    elapsed_ += now - lastTick_;
    lastTick_ = now;
    if (closed_ || static_cast<long long>(elapsed_) <= displayTimeMs_) {
        return;
    }
    ShowWindow(window_, SW_HIDE);
    KillTimer(window_, kSplashTimerId);
    if (target_) {
        target_->callMovieFunction(L"onSplashClosed", L"", L":@:{}@:@{}");
        target_->callMovieFunction(L"pelk.__dispatchEvent", L"SplashClosed{}Application{}{}status<{z}>true",
                                   L"{}");
    }
    closed_ = true;
}

} // namespace vz
