// One owning type per Windows handle kind, each over UniqueResource with the function that
// releases it, and scoped guards for the calls that come in pairs. Every file uses these; none
// defines its own traits.
#pragma once

#include "platform/unique_resource.h"

#include <windows.h>

#include <mmsystem.h>
#include <objbase.h>

namespace vz {

namespace handle_traits {

// A kernel handle whose "none" is null (events, threads, processes, mappings).
struct Handle {
    using pointer = HANDLE;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { ::CloseHandle(h); }
};
// A file handle: CreateFileW reports failure as INVALID_HANDLE_VALUE, not null.
struct File {
    using pointer = HANDLE;
    static pointer invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(pointer h) noexcept { ::CloseHandle(h); }
};
struct FindFile {
    using pointer = HANDLE;
    static pointer invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(pointer h) noexcept { ::FindClose(h); }
};
struct Window {
    using pointer = HWND;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { ::DestroyWindow(h); }
};
struct Menu {
    using pointer = HMENU;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { ::DestroyMenu(h); }
};
struct Icon {
    using pointer = HICON;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { ::DestroyIcon(h); }
};
template <typename T> struct GdiObject {
    using pointer = T;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { ::DeleteObject(h); }
};
// A DC made by CreateCompatibleDC/CreateDC (not one borrowed with GetDC: see WindowDcGuard).
struct OwnedDc {
    using pointer = HDC;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { ::DeleteDC(h); }
};
struct Module {
    using pointer = HMODULE;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { ::FreeLibrary(h); }
};
// A multimedia timer id from timeSetEvent; 0 means none.
struct MultimediaTimer {
    using pointer = UINT;
    static pointer invalid() noexcept { return 0; }
    static void close(pointer id) noexcept { ::timeKillEvent(id); }
};
// Memory from LocalAlloc (CommandLineToArgvW, FormatMessageW with ALLOCATE_BUFFER), typed as
// the function hands it out.
template <typename T> struct LocalMemory {
    using pointer = T;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { ::LocalFree(reinterpret_cast<HLOCAL>(h)); }
};
// Memory from GlobalAlloc that the caller must free (the print dialog's device blocks).
struct GlobalMemory {
    using pointer = HGLOBAL;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { ::GlobalFree(h); }
};
// Memory from the COM task allocator (shell item lists, display names).
template <typename T> struct CoTaskMemory {
    using pointer = T;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer p) noexcept { ::CoTaskMemFree(const_cast<void*>(static_cast<const void*>(p))); }
};
// A window hook from SetWindowsHookExW.
struct Hook {
    using pointer = HHOOK;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { ::UnhookWindowsHookEx(h); }
};

} // namespace handle_traits

using UniqueHandle = UniqueResource<handle_traits::Handle>;
using UniqueFile = UniqueResource<handle_traits::File>;
using UniqueFindFile = UniqueResource<handle_traits::FindFile>;
using UniqueWindow = UniqueResource<handle_traits::Window>;
using UniqueMenu = UniqueResource<handle_traits::Menu>;
using UniqueIcon = UniqueResource<handle_traits::Icon>;
using UniqueGdiObject = UniqueResource<handle_traits::GdiObject<HGDIOBJ>>;
using UniqueBitmap = UniqueResource<handle_traits::GdiObject<HBITMAP>>;
using UniqueRegion = UniqueResource<handle_traits::GdiObject<HRGN>>;
using UniqueFont = UniqueResource<handle_traits::GdiObject<HFONT>>;
using UniqueBrush = UniqueResource<handle_traits::GdiObject<HBRUSH>>;
using UniqueDc = UniqueResource<handle_traits::OwnedDc>;
using UniqueModule = UniqueResource<handle_traits::Module>;
using UniqueMultimediaTimer = UniqueResource<handle_traits::MultimediaTimer>;
using UniqueLocalMemory = UniqueResource<handle_traits::LocalMemory<HLOCAL>>;
// The argument list of CommandLineToArgvW.
using UniqueArgumentList = UniqueResource<handle_traits::LocalMemory<LPWSTR*>>;
// A text FormatMessageW allocated.
using UniqueLocalText = UniqueResource<handle_traits::LocalMemory<wchar_t*>>;
using UniqueGlobalMemory = UniqueResource<handle_traits::GlobalMemory>;
template <typename T> using UniqueCoTaskMemory = UniqueResource<handle_traits::CoTaskMemory<T>>;
using UniqueHook = UniqueResource<handle_traits::Hook>;

// Selects an object into a DC for one scope and selects the previous one back.
class SelectObjectGuard {
public:
    SelectObjectGuard(HDC dc, HGDIOBJ object) noexcept : dc_(dc), previous_(::SelectObject(dc, object)) {}
    ~SelectObjectGuard() {
        if (previous_ && previous_ != HGDI_ERROR) {
            ::SelectObject(dc_, previous_);
        }
    }
    SelectObjectGuard(const SelectObjectGuard&) = delete;
    SelectObjectGuard& operator=(const SelectObjectGuard&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// A window's (or, for null, the screen's) DC borrowed with GetDC and given back with ReleaseDC.
class WindowDcGuard {
public:
    explicit WindowDcGuard(HWND window) noexcept : window_(window), dc_(::GetDC(window)) {}
    ~WindowDcGuard() {
        if (dc_) {
            ::ReleaseDC(window_, dc_);
        }
    }
    WindowDcGuard(const WindowDcGuard&) = delete;
    WindowDcGuard& operator=(const WindowDcGuard&) = delete;
    HDC get() const noexcept { return dc_; }
    explicit operator bool() const noexcept { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

// BeginPaint/EndPaint for one WM_PAINT.
class PaintGuard {
public:
    explicit PaintGuard(HWND window) noexcept : window_(window) { dc_ = ::BeginPaint(window, &paint_); }
    ~PaintGuard() { ::EndPaint(window_, &paint_); }
    PaintGuard(const PaintGuard&) = delete;
    PaintGuard& operator=(const PaintGuard&) = delete;
    HDC dc() const noexcept { return dc_; }
    const PAINTSTRUCT& paint() const noexcept { return paint_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_ = nullptr;
};

// SetCapture for one scope; releases the capture only if this window still holds it.
class CaptureGuard {
public:
    explicit CaptureGuard(HWND window) noexcept : window_(window) { ::SetCapture(window); }
    ~CaptureGuard() {
        if (::GetCapture() == window_) {
            ::ReleaseCapture();
        }
    }
    CaptureGuard(const CaptureGuard&) = delete;
    CaptureGuard& operator=(const CaptureGuard&) = delete;

private:
    HWND window_;
};

// timeBeginPeriod/timeEndPeriod for the life of the guard.
class TimerPeriodGuard {
public:
    explicit TimerPeriodGuard(UINT milliseconds) noexcept
        : period_(milliseconds), active_(::timeBeginPeriod(milliseconds) == TIMERR_NOERROR) {}
    ~TimerPeriodGuard() {
        if (active_) {
            ::timeEndPeriod(period_);
        }
    }
    TimerPeriodGuard(const TimerPeriodGuard&) = delete;
    TimerPeriodGuard& operator=(const TimerPeriodGuard&) = delete;

private:
    UINT period_;
    bool active_;
};

} // namespace vz
