// The bitmap reader's conversions: the pixel formats it does not hand to the system as stored
// (16 bits per pixel, run-length encoding, core-header images) turned into one format every system
// reads alike, 32-bit BI_RGB rows bottom-up. Internal to the reader (forms/bmp_image.cpp). Portable.
#pragma once

#include "forms/bmp_image.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vz::bmp {

// A colour table: `count` entries of `entrySize` bytes (4 for RGBQUAD, 3 for a core header's
// RGBTRIPLE), blue first. An index at or beyond `count` is black.
struct Palette {
    std::span<const std::uint8_t> bytes;
    std::uint32_t count = 0;
    unsigned entrySize = 4;
};

struct ChannelMasks {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
};

// Masks of a 16-bit image with BI_RGB: 5 bits each.
inline constexpr ChannelMasks kMasks555{0x7C00, 0x03E0, 0x001F};

// Each mask non-empty, one run of bits, inside `bits`, and no two sharing a bit.
bool validMasks(const ChannelMasks& masks, unsigned bits) noexcept;

// A converted image of width x height: the 40-byte header filled in, the pixels all black.
std::vector<std::uint8_t> blankImage(std::int32_t width, std::int32_t height);

// The stored rows (`rowBytes` each, the first row in memory the bottom one unless `topDown`) of an
// uncompressed image into `image` (from blankImage). `bits` is 1, 4, 8 (indexed in `palette`), 16
// (with `masks`) or 24.
void convertRows(std::span<const std::uint8_t> rows, std::uint32_t rowBytes, std::int32_t width,
                 std::int32_t height, bool topDown, unsigned bits, const Palette& palette,
                 const ChannelMasks& masks, std::vector<std::uint8_t>& image);

// Decodes BI_RLE8 (`bits` 8) or BI_RLE4 (`bits` 4) data into `image` (from blankImage): pixels the
// codes skip stay black. None, RunPastImage or RunLengthTruncated.
BmpError decodeRunLength(std::span<const std::uint8_t> data, unsigned bits, std::int32_t width,
                         std::int32_t height, const Palette& palette, std::vector<std::uint8_t>& image);

} // namespace vz::bmp
