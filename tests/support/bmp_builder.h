// Bitmap files built field by field for the tests of the bitmap reader, the shape masks and the
// splash screen. Portable.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vz::test {

struct BmpRecipe {
    std::int32_t width = 2;
    std::int32_t height = 2; // negative: top-down rows
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0; // 0 BI_RGB, 1 BI_RLE8, 2 BI_RLE4, 3 BI_BITFIELDS
    std::uint32_t headerSize = 40; // 40, 108 (V4), 124 (V5) or 12 (core); anything else for the refusals
    std::uint16_t planes = 1;
    std::uint32_t colourUsed = 0;
    // Written after a 40-byte header (BI_BITFIELDS); inside a longer header otherwise.
    std::vector<std::uint32_t> masks;
    // Colour table entries, 0x00RRGGBB, written after the header and masks (3 bytes each after a
    // core header).
    std::vector<std::uint32_t> palette;
    // Default: right after the colour table.
    std::optional<std::uint32_t> pixelOffset;
    // Default: zero bytes, exactly as many as the rows need.
    std::optional<std::vector<std::uint8_t>> pixels;
};

inline std::size_t bmpRowBytes(std::int32_t width, std::uint16_t bits) {
    return (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
}

inline std::vector<std::uint8_t> buildCoreBmp(const BmpRecipe& recipe);

inline std::vector<std::uint8_t> buildBmp(const BmpRecipe& recipe) {
    if (recipe.headerSize == 12) {
        return buildCoreBmp(recipe);
    }
    std::vector<std::uint8_t> out;
    auto put16 = [&out](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto put32 = [&out](std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) {
            out.push_back(static_cast<std::uint8_t>(v >> shift));
        }
    };
    const bool masksInHeader = recipe.headerSize >= 52;
    const std::size_t tableBytes = (masksInHeader ? 0 : recipe.masks.size() * 4) + recipe.palette.size() * 4;
    const std::uint32_t offset =
        recipe.pixelOffset.value_or(static_cast<std::uint32_t>(14 + recipe.headerSize + tableBytes));
    const std::size_t rows = static_cast<std::size_t>(
        recipe.height < 0 ? -static_cast<std::int64_t>(recipe.height) : recipe.height);
    const std::vector<std::uint8_t> pixels =
        recipe.pixels ? *recipe.pixels
                      : std::vector<std::uint8_t>(
                            recipe.width > 0 ? bmpRowBytes(recipe.width, recipe.bitsPerPixel) * rows : 0);

    // File header: "BM", file size, two reserved words, pixel offset.
    out.push_back('B');
    out.push_back('M');
    put32(static_cast<std::uint32_t>(14 + recipe.headerSize + tableBytes + pixels.size()));
    put32(0);
    put32(offset);
    // Information header.
    const std::size_t headerStart = out.size();
    put32(recipe.headerSize);
    put32(static_cast<std::uint32_t>(recipe.width));
    put32(static_cast<std::uint32_t>(recipe.height));
    put16(recipe.planes);
    put16(recipe.bitsPerPixel);
    put32(recipe.compression);
    put32(static_cast<std::uint32_t>(pixels.size()));
    put32(2835); // 72 dots per inch
    put32(2835);
    put32(recipe.colourUsed);
    put32(0);
    if (masksInHeader) {
        for (std::size_t i = 0; i < 4; ++i) {
            put32(i < recipe.masks.size() ? recipe.masks[i] : 0);
        }
    }
    while (out.size() < headerStart + recipe.headerSize) {
        out.push_back(0);
    }
    if (recipe.headerSize >= 108) {
        // Colour space LCS_sRGB ('sRGB' as a little-endian 32-bit value).
        out[headerStart + 56] = 'B';
        out[headerStart + 57] = 'G';
        out[headerStart + 58] = 'R';
        out[headerStart + 59] = 's';
    }
    if (!masksInHeader) {
        for (std::uint32_t mask : recipe.masks) {
            put32(mask);
        }
    }
    for (std::uint32_t colour : recipe.palette) {
        put32(colour);
    }
    while (out.size() < offset) {
        out.push_back(0);
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// A core-header (OS/2) bitmap: 16-bit width and height, RGBTRIPLE colours.
inline std::vector<std::uint8_t> buildCoreBmp(const BmpRecipe& recipe) {
    std::vector<std::uint8_t> out;
    auto put16 = [&out](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto put32 = [&put16](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    const std::size_t tableBytes = recipe.palette.size() * 3;
    const std::uint32_t offset =
        recipe.pixelOffset.value_or(static_cast<std::uint32_t>(14 + 12 + tableBytes));
    const std::vector<std::uint8_t> pixels =
        recipe.pixels ? *recipe.pixels
                      : std::vector<std::uint8_t>(bmpRowBytes(recipe.width, recipe.bitsPerPixel) *
                                                  static_cast<std::size_t>(recipe.height));
    out.push_back('B');
    out.push_back('M');
    put32(static_cast<std::uint32_t>(offset + pixels.size()));
    put32(0);
    put32(offset);
    put32(12);
    put16(static_cast<std::uint32_t>(recipe.width));
    put16(static_cast<std::uint32_t>(recipe.height));
    put16(recipe.planes);
    put16(recipe.bitsPerPixel);
    for (std::uint32_t colour : recipe.palette) {
        out.push_back(static_cast<std::uint8_t>(colour));
        out.push_back(static_cast<std::uint8_t>(colour >> 8));
        out.push_back(static_cast<std::uint8_t>(colour >> 16));
    }
    while (out.size() < offset) {
        out.push_back(0);
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// Run-length data of colour-index rows (each `width` indices, bottom row first) as an encoder
// writes it: a run of equal indices as one encoded pair (RLE4: two alternating indices, here
// equal), an end-of-line after each row, an end-of-bitmap at the end.
inline std::vector<std::uint8_t> encodeRunLength(const std::vector<std::vector<std::uint8_t>>& rows,
                                                 bool rle4) {
    std::vector<std::uint8_t> out;
    for (const std::vector<std::uint8_t>& row : rows) {
        for (std::size_t x = 0; x < row.size();) {
            std::size_t run = 1;
            while (x + run < row.size() && row[x + run] == row[x] && run < 255) {
                ++run;
            }
            out.push_back(static_cast<std::uint8_t>(run));
            out.push_back(rle4 ? static_cast<std::uint8_t>((row[x] << 4) | row[x]) : row[x]);
            x += run;
        }
        out.push_back(0);
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(1);
    return out;
}

} // namespace vz::test
