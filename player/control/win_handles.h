// Owning types for the Windows handles the control uses, built on vz::UniqueResource.
#pragma once

#include "platform/unique_resource.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace vz::player {

// DestroyWindow works only on the thread that created the window, so the owner must be released on
// that thread.
struct WindowTraits {
    using pointer = HWND;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { ::DestroyWindow(h); }
};
using UniqueWindow = UniqueResource<WindowTraits>;

// CreateFileW reports failure with INVALID_HANDLE_VALUE, not null, so that is the empty value
// here. Handles from calls that fail with null do not fit this type.
struct FileTraits {
    using pointer = HANDLE;
    static pointer invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(pointer h) noexcept { ::CloseHandle(h); }
};
using UniqueFile = UniqueResource<FileTraits>;

// DeleteDC suits contexts made with CreateCompatibleDC or CreateDC; one from GetDC needs ReleaseDC
// instead.
struct MemoryDcTraits {
    using pointer = HDC;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { ::DeleteDC(h); }
};
using UniqueMemoryDc = UniqueResource<MemoryDcTraits>;

// A bitmap, font or brush must no longer be selected into a DC when it is deleted. Declare its
// owner before the SelectGuard that selects it, so that the guard is destroyed first.
struct GdiObjectTraits {
    using pointer = HGDIOBJ;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { ::DeleteObject(h); }
};
using UniqueGdiObject = UniqueResource<GdiObjectTraits>;

// Selects an object into a DC for one scope and restores the previous one.
class SelectGuard {
public:
    // A failed SelectObject returns null, and the destructor then restores nothing.
    SelectGuard(HDC dc, HGDIOBJ obj) noexcept : dc_(dc), old_(::SelectObject(dc, obj)) {}
    ~SelectGuard() {
        if (old_) {
            ::SelectObject(dc_, old_);
        }
    }
    // A copy would restore the old object a second time, possibly after it was deleted.
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;

private:
    // Borrowed: the DC must outlive the guard.
    HDC dc_;
    HGDIOBJ old_;
};

// UTF-16 <-> UTF-8 at the edge between COM (BSTR) and the portable script code.
inline std::string toUtf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    // The first call measures and the second fills. The length is passed explicitly, so no
    // terminating null is counted: the single character U+00E9 gives n = 2.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                        nullptr, nullptr);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                              nullptr);
    }
    return out;
}

inline std::wstring toWide(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // A failed measurement gives n = 0 and therefore an empty string, the same result as for empty
    // input.
    std::wstring out(n > 0 ? static_cast<size_t>(n) : 0, L'\0');
    if (n > 0) {
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    }
    return out;
}

} // namespace vz::player
