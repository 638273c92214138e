// Reading a Windows bitmap file (the splash image and the shape masks) before any of it reaches
// the system. Everything the system's bitmap functions will read is checked to lie inside the
// bytes: the 14-byte file header, the information header (40 bytes, or the 108-byte V4 and
// 124-byte V5 versions, or the 12-byte core header of OS/2 bitmaps), the colour masks and the
// colour table after it, and the pixel array at the file header's offset. The sizes are computed
// in 64 bits with overflow checks, so a huge width or height cannot wrap them on the 32-bit build
// either.
//
// Handed to the system as stored: 1, 4, 8, 24 and 32 bits per pixel, uncompressed (BI_RGB) or,
// for 32 bits, with colour masks (BI_BITFIELDS); rows bottom-up (positive height) or top-down
// (negative height); one plane. Converted here into 32 bits per pixel first (so every system
// reads them alike, and a mask cuts the same region as the same mask stored with 24 bits):
// 16 bits per pixel (5-5-5 uncompressed, or any colour masks with BI_BITFIELDS, such as 5-6-5),
// run-length encoded 8- and 4-bit images (BI_RLE8, BI_RLE4), and core-header images (1, 4, 8 and
// 24 bits). Refused: anything malformed (masks that are empty, overlap or have gaps; runs that
// leave the image; data that ends before its end-of-bitmap code) and the formats not listed.
//
// Portable: no Windows header, so the reader is tested and fuzzed natively.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vz {

enum class BmpError {
    None,
    TooShort,          // no room for the file header and the information header's size
    NotBmp,            // the file does not begin with "BM"
    UnsupportedHeader, // an information header of a size the reader does not know
    HeaderPastEnd,     // the information header runs past the end of the bytes
    BadDimensions, // width <= 0, height 0 (or the most negative, or top-down and compressed), or planes other
                   // than 1
    UnsupportedFormat,   // bits per pixel or compression not among the accepted ones
    BadColourCount,      // more colour-table entries than the depth can index
    ColourTablePastEnd,  // the colour masks or the colour table run past the end of the bytes
    PixelsOverlapHeader, // the pixel offset points into the headers or the colour table
    PixelsPastEnd,       // the pixel array runs past the end of the bytes (or its size overflows)
    BadBitFields,        // a colour mask that is empty, has gaps, overlaps another or exceeds the depth
    RunPastImage,        // a run-length code that writes or moves outside the image
    RunLengthTruncated,  // run-length data that ends before its end-of-bitmap code
    TooLarge,            // an image to convert with more than kBmpMaxConvertedPixels pixels
};

// A short English description of the error, for traces and tests.
std::string_view describe(BmpError error) noexcept;

// Converting makes 4 bytes a pixel; images beyond this many pixels (about 33 million: an 8K
// screen is 7680 x 4320) are refused rather than converted (a run-length file of a few bytes can
// claim any size).
inline constexpr std::uint64_t kBmpMaxConvertedPixels = std::uint64_t{1} << 25;

struct BmpImage {
    // The information header with the colour masks and the colour table that follow it: what the
    // system takes as its bitmap information. A view into the file's bytes, or into `converted`.
    std::span<const std::uint8_t> info;
    // The pixel array: exactly the rows the dimensions need. A view into the file's bytes, or into
    // `converted`.
    std::span<const std::uint8_t> pixels;
    std::int32_t width = 0;
    std::int32_t height = 0; // rows, always positive
    bool topDown = false;
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = 0; // 0 BI_RGB or 3 BI_BITFIELDS
    std::uint32_t colourCount = 0; // entries of the colour table
    std::uint32_t rowBytes = 0;    // bytes of one row, a multiple of 4

    // What the file stores, when it differs from what the system is handed: its bits per pixel,
    // its compression and whether it has a core header.
    std::uint16_t storedBitsPerPixel = 0;
    std::uint32_t storedCompression = 0;
    bool coreHeader = false;
    // The converted image (a 40-byte header, then 32-bit BI_RGB rows bottom-up) when the file's own
    // pixels are not handed on; empty otherwise. Shared, so a copy of the image keeps valid views.
    std::shared_ptr<const std::vector<std::uint8_t>> converted;
};

// The checked image, or nothing with the reason in `error` (when given). The views point into
// `file` (or into the image's own converted copy); `file` must outlive them. Images to convert
// with more than `maxConvertedPixels` pixels are refused (TooLarge).
std::optional<BmpImage> readBmp(std::span<const std::uint8_t> file, BmpError* error = nullptr,
                                std::uint64_t maxConvertedPixels = kBmpMaxConvertedPixels) noexcept;

// Values of the compression field.
inline constexpr std::uint32_t kBmpUncompressed = 0; // BI_RGB
inline constexpr std::uint32_t kBmpRle8 = 1;         // BI_RLE8
inline constexpr std::uint32_t kBmpRle4 = 2;         // BI_RLE4
inline constexpr std::uint32_t kBmpBitFields = 3;    // BI_BITFIELDS

} // namespace vz
