// Window shapes from a mask image: every pure black pixel of the mask is cut away.
#include "forms/form.h"

#include "forms/bmp_bitmap.h"
#include "forms/mask_region.h"
#include "platform/read_file.h"
#include "platform/text_conversion.h"

namespace vz {

bool Form::makeMaskBitmap(const std::vector<std::uint8_t>& image) {
    UniqueBitmap bitmap = screenBitmapFromBmp(image);
    if (!bitmap) {
        return false;
    }
    shapeBitmap_ = std::move(bitmap);
    return true;
}

void Form::applyShape(int xOffset, int yOffset) {
    if (!shapeBitmap_) {
        return;
    }
    UniqueRegion region = regionFromBitmap(shapeBitmap_.get(), xOffset, yOffset);
    // Once set, the region belongs to the window.
    if (region && SetWindowRgn(formWindow_.get(), region.get(), TRUE)) {
        (void)region.release();
    }
}

void Form::setShape(const std::wstring& maskPath) {
    setShapeAt(L"0", L"0", maskPath);
}

void Form::setShapeAt(const std::wstring& x, const std::wstring& y, const std::wstring& maskPath) {
    const std::optional<std::vector<std::uint8_t>> bytes = readWholeFile(pathFromWide(maskPath));
    if (!bytes) {
        return;
    }
    shapeBitmap_.reset();
    if (!makeMaskBitmap(*bytes)) {
        return;
    }
    applyShape(decimalToInt(x), decimalToInt(y));
    shaped_ = true;
}

void Form::clearShape() {
    shaped_ = false;
    SetWindowRgn(formWindow_.get(), nullptr, TRUE);
}

} // namespace vz
