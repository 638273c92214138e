// Reading a Windows bitmap file (the splash image and the shape masks) before any of it reaches
// the system. Everything the system's bitmap functions will read is checked to lie inside the
// bytes: the 14-byte file header, the information header (40 bytes, or the 108-byte V4 and
// 124-byte V5 versions), the colour masks and the colour table after it, and the pixel
// array at the file header's offset. The sizes are computed in 64 bits with overflow checks, so
// a huge width or height cannot wrap them on the 32-bit build either.
//
// Accepted: 1, 4, 8, 24 and 32 bits per pixel, uncompressed (BI_RGB) or, for 32 bits, with
// colour masks (BI_BITFIELDS); rows bottom-up (positive height) or top-down (negative height);
// one plane. Everything else (compressed images, other depths, core headers) is refused.
//
// Portable: no Windows header, so the reader is tested and fuzzed natively.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vz {

enum class BmpError {
    None,
    TooShort,            // no room for the file header and the information header's size
    NotBmp,              // the file does not begin with "BM"
    UnsupportedHeader,   // an information header of a size the reader does not know
    HeaderPastEnd,       // the information header runs past the end of the bytes
    BadDimensions,       // width <= 0, height 0 (or the most negative), or planes other than 1
    UnsupportedFormat,   // bits per pixel or compression not among the accepted ones
    BadColourCount,      // more colour-table entries than the depth can index
    ColourTablePastEnd,  // the colour masks or the colour table run past the end of the bytes
    PixelsOverlapHeader, // the pixel offset points into the headers or the colour table
    PixelsPastEnd,       // the pixel array runs past the end of the bytes (or its size overflows)
};

// A short English description of the error, for traces and tests.
std::string_view describe(BmpError error) noexcept;

struct BmpImage {
    // The information header with the colour masks and the colour table that follow it: what the
    // system takes as its bitmap information. A view into the file's bytes.
    std::span<const std::uint8_t> info;
    // The pixel array: exactly the rows the dimensions need. A view into the file's bytes.
    std::span<const std::uint8_t> pixels;
    std::int32_t width = 0;
    std::int32_t height = 0; // rows, always positive
    bool topDown = false;
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = 0; // 0 BI_RGB or 3 BI_BITFIELDS
    std::uint32_t colourCount = 0; // entries of the colour table
    std::uint32_t rowBytes = 0;    // bytes of one row, a multiple of 4
};

// The checked image, or nothing with the reason in `error` (when given). The views point into
// `file`, which must outlive them.
std::optional<BmpImage> readBmp(std::span<const std::uint8_t> file, BmpError* error = nullptr) noexcept;

// Values of the compression field.
inline constexpr std::uint32_t kBmpUncompressed = 0; // BI_RGB
inline constexpr std::uint32_t kBmpBitFields = 3;    // BI_BITFIELDS

} // namespace vz
