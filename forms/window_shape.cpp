/*
 * Holds a mask bitmap that serves both as the window's outline and as a picture to paint. apply
 * needs just the mask, while paint also needs the shaped flag, which the caller sets separately.
 */
#include "forms/window_shape.h"

#include "forms/bmp_bitmap.h"
#include "forms/mask_region.h"

namespace vz {

bool WindowShape::load(const std::vector<std::uint8_t>& image) {
    mask_ = screenBitmapFromBmp(image);
    // A failed load has already replaced the earlier mask, so none is held afterwards.
    return static_cast<bool>(mask_);
}

void WindowShape::apply(HWND window, int xOffset, int yOffset) const {
    if (!mask_) {
        return;
    }
    UniqueRegion region = regionFromBitmap(mask_.get(), xOffset, yOffset);
    // Once set, the region belongs to the window.
    if (region && SetWindowRgn(window, region.get(), TRUE)) {
        (void)region.release();
    }
}

// The mask stays loaded, so a later apply can cut the window again.
void WindowShape::clear(HWND window) {
    shaped_ = false;
    SetWindowRgn(window, nullptr, TRUE);
}

void WindowShape::paint(HDC dc) const {
    if (!shaped_ || !mask_) {
        return;
    }
    BITMAP bm{};
    GetObjectW(mask_.get(), sizeof(bm), &bm);
    UniqueDc memory(CreateCompatibleDC(dc));
    SelectObjectGuard select(memory.get(), mask_.get());
    BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, memory.get(), 0, 0, SRCCOPY);
}

} // namespace vz
