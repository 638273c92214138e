/*
 * Checks a frame event, decodes its pixels into a DIB section and paints that section onto a
 * device context. Taking a frame validates everything before touching the stored picture, so a
 * refused frame leaves the previous one paintable. Painting has two routes: a direct memory copy
 * when the target is itself a 32-bit DIB section, which keeps alpha, and BitBlt otherwise.
 */
#include "player/engine/engine_picture.h"

#include "platform/win_handles.h"
#include "player/engine/base64.h"

#include <algorithm>
#include <cstring>

namespace vz::player {

bool EnginePicture::take(const JsonObject& frame, std::string& error) {
    const int64_t width = frame.integer("width", 0);
    const int64_t height = frame.integer("height", 0);
    // Checked while still 64-bit, so the later casts to int lose nothing and the byte count stays
    // at or below 16384 * 16384 * 4, which is 1 GiB.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        error = "a frame of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
        return false;
    }
    if (frame.text("format") != "bgra" || !frame.flag("premultiplied")) {
        error = "a frame in another format than premultiplied bgra";
        return false;
    }
    const auto bytes = decodeBase64(frame.text("bytes"));
    // Four bytes a pixel with no row padding, so 2 x 3 pixels need exactly 24 bytes. The section's
    // 32-bit rows are packed alike, which lets one memcpy below move the whole picture.
    const size_t expected = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    if (!bytes || bytes->size() != expected) {
        error = bytes ? "a frame of " + std::to_string(bytes->size()) + " bytes for " +
                            std::to_string(width) + " x " + std::to_string(height) + " pixels"
                      : "a frame whose bytes are not base64";
        return false;
    }
    // A frame of unchanged size reuses the section. A new one is built in a local first, so
    // running out of memory keeps the old picture and its size together.
    if (!section_ || width != width_ || height != height_) {
        DibSection section =
            createDibSection32(nullptr, static_cast<int>(width), static_cast<int>(height), RowOrder::TopDown);
        if (!section) {
            error =
                "no picture memory for " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
            return false;
        }
        section_ = std::move(section);
        width_ = static_cast<int>(width);
        height_ = static_cast<int>(height);
    }
    ::GdiFlush();
    std::memcpy(section_.bits, bytes->data(), expected);
    return true;
}

uint32_t EnginePicture::pixel(int x, int y) const {
    if (!section_ || x < 0 || y < 0 || x >= width_ || y >= height_) {
        return 0;
    }
    // Rows follow each other from the top: in a picture 4 wide, (1, 2) is element 2 * 4 + 1 = 9.
    return static_cast<const uint32_t*>(section_.bits)[static_cast<size_t>(y) * width_ + x];
}

RECT EnginePicture::paint(HDC dc, const RECT& bounds) const {
    const int width = std::min<int>(width_, bounds.right - bounds.left);
    const int height = std::min<int>(height_, bounds.bottom - bounds.top);
    if (!section_ || width <= 0 || height <= 0) {
        return RECT{bounds.left, bounds.top, bounds.left, bounds.top};
    }
    const RECT covered{bounds.left, bounds.top, bounds.left + width, bounds.top + height};
    DIBSECTION target{};
    HGDIOBJ current = ::GetCurrentObject(dc, OBJ_BITMAP);
    // GetObject fills a whole DIBSECTION only for a DIB section; for other bitmaps it returns a
    // smaller size, and the BitBlt route is taken.
    if (current && ::GetObjectW(current, sizeof target, &target) == sizeof target &&
        target.dsBm.bmBitsPixel == 32 && target.dsBm.bmBits) {
        // bounds is in logical units, while the bitmap's memory is addressed in device pixels.
        POINT corner{bounds.left, bounds.top};
        ::LPtoDP(dc, &corner, 1);
        const bool topDown = target.dsBmih.biHeight < 0;
        auto* base = static_cast<uint8_t*>(target.dsBm.bmBits);
        const auto* source = static_cast<const uint32_t*>(section_.bits);
        // Cuts the columns to the target bitmap. With corner.x = -3, a picture 10 wide and a
        // target 5 wide, x0 is 3 and x1 is 8, so five pixels land at target column 0.
        const int x0 = std::max(0, static_cast<int>(-corner.x));
        const int x1 = std::min(width, static_cast<int>(target.dsBm.bmWidth - corner.x));
        ::GdiFlush();
        for (int y = 0; y < height && x1 > x0; ++y) {
            const int dy = corner.y + y;
            // Writing straight to memory bypasses GDI's own clipping, so rows outside the bitmap
            // must be skipped here.
            if (dy < 0 || dy >= target.dsBm.bmHeight) {
                continue;
            }
            // A bottom-up bitmap stores its lowest row first: with a height of 10, device row 0 is
            // memory row 9.
            const int row = topDown ? dy : target.dsBm.bmHeight - 1 - dy;
            auto* dst =
                reinterpret_cast<uint32_t*>(base + static_cast<size_t>(row) * target.dsBm.bmWidthBytes);
            std::memcpy(dst + corner.x + x0, source + static_cast<size_t>(y) * width_ + x0,
                        static_cast<size_t>(x1 - x0) * sizeof(uint32_t));
        }
        return covered;
    }
    UniqueDc memory(::CreateCompatibleDC(dc));
    if (!memory) {
        return RECT{bounds.left, bounds.top, bounds.left, bounds.top};
    }
    // Declared after the memory DC, so it is destroyed first, while that DC still exists.
    SelectObjectGuard select(memory.get(), section_.bitmap.get());
    ::BitBlt(dc, bounds.left, bounds.top, width, height, memory.get(), 0, 0, SRCCOPY);
    return covered;
}

} // namespace vz::player
