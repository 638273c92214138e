// The 32-bit device-independent section every drawing path of ours works in: uncompressed,
// four bytes a pixel (blue, green, red, fourth byte), rows of width * 4 bytes.
#pragma once

#include "platform/win_handles.h"

#include <windows.h>

namespace vz {

enum class RowOrder { TopDown, BottomUp };

struct DibSection {
    UniqueBitmap bitmap;
    void* bits = nullptr; // owned by the bitmap; valid while it lives

    explicit operator bool() const noexcept { return bitmap && bits; }
};

// The header of such a section (also what SetDIBitsToDevice takes for 32-bit pixels).
inline BITMAPINFO dib32Info(int width, int height, RowOrder order) noexcept {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = order == RowOrder::TopDown ? -height : height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// A width x height section; empty when the system cannot make it. `dc` may be null.
inline DibSection createDibSection32(HDC dc, int width, int height, RowOrder order) noexcept {
    DibSection section;
    if (width <= 0 || height <= 0) {
        return section;
    }
    const BITMAPINFO info = dib32Info(width, height, order);
    section.bitmap.reset(::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &section.bits, nullptr, 0));
    if (!section.bitmap) {
        section.bits = nullptr;
    }
    return section;
}

} // namespace vz
