// The window region of a mask: one rectangle per horizontal run of pixels that are not pure
// black, made into regions in blocks of at most 2000 rectangles that are combined into one.
#pragma once

#include "platform/win_handles.h"

#include <windows.h>

#include <cstdint>

namespace vz {

// The rectangle buffer starts with room for this many and grows by as many when full.
inline constexpr DWORD kMaskRegionRectStep = 100;
// A region is made from the buffer whenever it holds this many rectangles.
inline constexpr DWORD kMaskRegionBlock = 2000;

// What one build did (for tests and the benchmark).
struct MaskRegionStats {
    std::uint64_t runs = 0; // rectangles added
    unsigned blocks = 0;    // regions made from the buffer (the last one also when empty)
    unsigned growths = 0;   // times the buffer grew, the first allocation included
    DWORD finalRoom = 0;    // rectangles the buffer had room for at the end
};

// The region of `pixels`: `height` rows of `width` 32-bit pixels (blue, green, red, fourth
// byte), the image's top row last in memory (a bottom-up section), translated by the offsets.
// A pixel is cut away when its blue, green and red bytes are all 0. An all-black mask gives an
// empty region; null only when the system made no region at all.
UniqueRegion regionFromPixels(const std::uint8_t* pixels, int width, int height, int xOffset, int yOffset,
                              MaskRegionStats* stats = nullptr);

// The same for a bitmap, copied first into a 32-bit bottom-up section.
UniqueRegion regionFromBitmap(HBITMAP bitmap, int xOffset, int yOffset, MaskRegionStats* stats = nullptr);

} // namespace vz
