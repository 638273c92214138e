// Draws what the stand-in player shows: the stage in the movie's background colour and a small
// caption (movie name, version, frame). The picture is a top-down 32-bit premultiplied BGRA
// image, so the same pixels serve the windowed paint and the transparent (per-pixel alpha) draw.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vz::player {

struct StageLook {
    uint32_t backgroundRgb = 0xFFFFFF; // 0x00RRGGBB
    std::wstring caption;
    // Transparent mode: an opaque stage inside a semi-transparent border of kBorderPixels.
    bool transparent = false;
};

inline constexpr int kBorderPixels = 8;
// Premultiplied BGRA of the border in transparent mode: white at half coverage.
inline constexpr uint32_t kBorderPixel = 0x80808080;

// Renders a width x height picture; an empty vector when the size is not positive or GDI fails.
std::vector<uint32_t> renderStage(int width, int height, const StageLook& look);

// Copies a rendered picture into `dc` at `bounds` (logical units). When a 32-bit DIB section
// is selected into the DC the pixels, alpha included, are written straight into its bits;
// otherwise they are drawn with SetDIBitsToDevice (alpha is then lost, as on any opaque DC).
void blitStage(HDC dc, const RECT& bounds, const std::vector<uint32_t>& pixels);

} // namespace vz::player
