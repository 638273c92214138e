/*
 * Builds the stage picture in memory and copies it to a device context. renderStage fills a 32-bit
 * DIB section pixel by pixel, lets GDI write the caption over it, repairs the alpha and returns a
 * copy of the pixels, so no GDI object outlives the call. blitStage takes that vector and either
 * writes into the bits of the target's DIB section, clipping by hand, or leaves the drawing to
 * GDI. The two share no state; they agree only on the top-down row order and on a pixel count of
 * width times height.
 */
#include "player/control/stage_renderer.h"

#include "platform/dib_section.h"
#include "platform/win_handles.h"

#include <algorithm>
#include <cstring>

namespace vz::player {

namespace {

uint32_t opaquePixel(uint32_t rgb) {
    return 0xFF000000u | (rgb & 0x00FFFFFFu);
}

// Black text on light backgrounds, white on dark ones.
COLORREF captionColour(uint32_t rgb) {
    const uint32_t r = (rgb >> 16) & 0xFF;
    const uint32_t g = (rgb >> 8) & 0xFF;
    const uint32_t b = rgb & 0xFF;
    // The weights add up to 1000, so the brightness stays within 0 to 255. Pure red gives 255 *
    // 299 / 1000 = 76 and white text; pure green gives 149 and black text.
    return (r * 299 + g * 587 + b * 114) / 1000 > 128 ? RGB(0, 0, 0) : RGB(255, 255, 255);
}

} // namespace

std::vector<uint32_t> renderStage(int width, int height, const StageLook& look) {
    // The upper limit also keeps the int index y * width + x from overflowing: 16384 * 16384 is
    // 268435456.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        return {};
    }
    DibSection section = createDibSection32(nullptr, width, height, RowOrder::TopDown);
    UniqueDc dc(::CreateCompatibleDC(nullptr));
    if (!section || !dc) {
        return {};
    }
    auto* px = static_cast<uint32_t*>(section.bits);
    // Halving the smaller side keeps the border from overlapping itself: a 10 x 40 picture gets
    // min(8, 5) = 5 pixels and no stage at all.
    const int border = look.transparent ? std::min(kBorderPixels, std::min(width, height) / 2) : 0;
    const uint32_t stage = opaquePixel(look.backgroundRgb);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool inBorder = x < border || y < border || x >= width - border || y >= height - border;
            px[y * width + x] = inBorder ? kBorderPixel : stage;
        }
    }
    {
        // GDI may queue the text output, so this block ends with GdiFlush before the loop below
        // touches the same bits directly.
        SelectObjectGuard selectBitmap(dc.get(), section.bitmap.get());
        SelectObjectGuard selectFont(dc.get(), ::GetStockObject(DEFAULT_GUI_FONT));
        ::SetBkMode(dc.get(), TRANSPARENT);
        ::SetTextColor(dc.get(), captionColour(look.backgroundRgb));
        RECT text{border + 4, border + 4, width - border - 4, height - border - 4};
        // A picture too small for the 4-pixel margins gets no caption: without a border, a width
        // of 8 gives left 4 and right 4.
        if (text.right > text.left && text.bottom > text.top) {
            ::DrawTextW(dc.get(), look.caption.c_str(), static_cast<int>(look.caption.size()), &text,
                        DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
        }
        ::GdiFlush();
    }
    // GDI text leaves alpha bytes undefined (usually 0): the stage is opaque, so restore it there.
    for (int y = border; y < height - border; ++y) {
        // The border is left out, since its colour is premultiplied for alpha 0x80 and must keep
        // that value.
        for (int x = border; x < width - border; ++x) {
            px[y * width + x] |= 0xFF000000u;
        }
    }
    return std::vector<uint32_t>(px, px + static_cast<size_t>(width) * static_cast<size_t>(height));
}

void blitStage(HDC dc, const RECT& bounds, const std::vector<uint32_t>& pixels) {
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        return;
    }
    DIBSECTION ds{};
    HGDIOBJ current = ::GetCurrentObject(dc, OBJ_BITMAP);
    // GetObjectW fills a whole DIBSECTION only for a DIB section; for other bitmaps it returns a
    // smaller size, which leads to the GDI path below.
    if (current && ::GetObjectW(current, sizeof ds, &ds) == sizeof ds && ds.dsBm.bmBitsPixel == 32 &&
        ds.dsBm.bmBits) {
        // Direct writes need device coordinates. Only the corner is converted, so the picture is
        // copied pixel for pixel and never scaled.
        POINT corner{bounds.left, bounds.top};
        ::LPtoDP(dc, &corner, 1);
        const bool topDown = ds.dsBmih.biHeight < 0;
        auto* base = static_cast<uint8_t*>(ds.dsBm.bmBits);
        for (int y = 0; y < height; ++y) {
            const int dy = corner.y + y;
            if (dy < 0 || dy >= ds.dsBm.bmHeight) {
                continue;
            }
            const int row = topDown ? dy : ds.dsBm.bmHeight - 1 - dy;
            auto* dst = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(row) * ds.dsBm.bmWidthBytes);
            // Clips the columns to the bitmap. With corner.x = -5, a picture 20 wide and a bitmap
            // 10 wide, x0 is 5 and x1 is 15, so ten pixels land in columns 0 to 9.
            const int x0 = std::max(0, static_cast<int>(-corner.x));
            const int x1 = std::min(width, static_cast<int>(ds.dsBm.bmWidth - corner.x));
            if (x1 > x0) {
                std::memcpy(dst + corner.x + x0, pixels.data() + static_cast<size_t>(y) * width + x0,
                            static_cast<size_t>(x1 - x0) * sizeof(uint32_t));
            }
        }
        return;
    }
    const BITMAPINFO info = dib32Info(width, height, RowOrder::TopDown);
    ::SetDIBitsToDevice(dc, bounds.left, bounds.top, static_cast<DWORD>(width), static_cast<DWORD>(height), 0,
                        0, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
}

} // namespace vz::player
