#include "forms/bmp_bitmap.h"

#include "forms/bmp_image.h"
#include "platform/trace.h"

#include <string>

namespace vz {

UniqueBitmap screenBitmapFromBmp(std::span<const std::uint8_t> file) {
    BmpError error = BmpError::None;
    const std::optional<BmpImage> image = readBmp(file, &error);
    if (!image) {
        if (tracing()) {
            const std::string_view why = describe(error);
            traceText(L"bitmap refused: " + std::wstring(why.begin(), why.end()));
        }
        return {};
    }
    WindowDcGuard screen(nullptr);
    if (!screen) {
        return {};
    }
    // The header, masks and colour table are read in place: every byte of them is inside `file`.
    const auto* info = reinterpret_cast<const BITMAPINFO*>(image->info.data());
    UniqueBitmap bitmap(::CreateDIBitmap(screen.get(), &info->bmiHeader, CBM_INIT, image->pixels.data(), info,
                                         DIB_RGB_COLORS));
    if (!bitmap) {
        VZ_TRACE_LAST_ERROR(L"make a bitmap from the image");
    }
    return bitmap;
}

} // namespace vz
