// The bitmap reader that stands between the splash and mask images and the system's bitmap
// functions: what it accepts, what it refuses, and that everything it hands on lies inside the
// file's bytes.
#include "forms/bmp_image.h"
#include "tests/support/bmp_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vz {
namespace {

using test::BmpRecipe;
using test::buildBmp;

constexpr std::uint32_t kBitFieldMasks[] = {0x00FF0000, 0x0000FF00, 0x000000FF};

BmpRecipe recipe(std::int32_t width, std::int32_t height, std::uint16_t bits) {
    BmpRecipe s;
    s.width = width;
    s.height = height;
    s.bitsPerPixel = bits;
    return s;
}

BmpRecipe withPalette(BmpRecipe s, std::size_t entries) {
    for (std::size_t i = 0; i < entries; ++i) {
        s.palette.push_back(static_cast<std::uint32_t>(i * 0x010101));
    }
    return s;
}

BmpRecipe bitFields(BmpRecipe s, std::uint32_t headerSize) {
    s.compression = kBmpBitFields;
    s.headerSize = headerSize;
    s.masks.assign(std::begin(kBitFieldMasks), std::end(kBitFieldMasks));
    return s;
}

// The file with another pixel offset in its file header (nothing moved).
std::vector<std::uint8_t> withStoredPixelOffset(std::vector<std::uint8_t> file, std::uint32_t offset) {
    for (int i = 0; i < 4; ++i) {
        file[10 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(offset >> (8 * i));
    }
    return file;
}

// A small mask in the colours an editor would write: black (cut away), white, pure red, green
// and blue, and a dim grey that must not count as black. Top row first, 0x00RRGGBB. Every colour
// is exact in 16-bit colour too (5 and 6 bits a channel).
constexpr std::uint32_t K = 0x000000, W = 0xFFFFFF, R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, D = 0x080808;
const std::vector<std::vector<std::uint32_t>> kPattern = {
    {W, K, R, K, B, G},
    {D, D, K, K, W, W},
    {K, W, K, W, K, W},
};
const std::vector<std::uint32_t> kPatternColours = {K, W, R, G, B, D};

enum class Format { Rgb24, Rgb555, BitFields565, BitFields555V5TopDown, Rle8, Rle4, Core24, Core8, Core4 };

std::uint8_t indexOf(std::uint32_t colour) {
    return static_cast<std::uint8_t>(std::find(kPatternColours.begin(), kPatternColours.end(), colour) -
                                     kPatternColours.begin());
}

// The pattern stored in `format`.
std::vector<std::uint8_t> patternFile(Format format) {
    const int width = static_cast<int>(kPattern[0].size());
    const int height = static_cast<int>(kPattern.size());
    BmpRecipe s = recipe(width, height, 24);
    std::vector<std::uint8_t> rows;
    std::vector<std::vector<std::uint8_t>> indexRows; // bottom row first
    for (int y = height - 1; y >= 0; --y) {
        indexRows.emplace_back();
        for (std::uint32_t colour : kPattern[static_cast<std::size_t>(y)]) {
            indexRows.back().push_back(indexOf(colour));
        }
    }
    const auto pad = [&rows] {
        while (rows.size() % 4 != 0) {
            rows.push_back(0);
        }
    };
    const auto rgbRows = [&] {
        for (int y = height - 1; y >= 0; --y) {
            for (std::uint32_t c : kPattern[static_cast<std::size_t>(y)]) {
                rows.push_back(static_cast<std::uint8_t>(c));
                rows.push_back(static_cast<std::uint8_t>(c >> 8));
                rows.push_back(static_cast<std::uint8_t>(c >> 16));
            }
            pad();
        }
    };
    const auto sixteenBitRows = [&](bool green6, bool topDown) {
        for (int i = 0; i < height; ++i) {
            const int y = topDown ? i : height - 1 - i;
            for (std::uint32_t c : kPattern[static_cast<std::size_t>(y)]) {
                const std::uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
                const std::uint32_t v = green6 ? ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)
                                               : ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
                rows.push_back(static_cast<std::uint8_t>(v));
                rows.push_back(static_cast<std::uint8_t>(v >> 8));
            }
            pad();
        }
    };
    const auto indexedRows = [&](unsigned bits) {
        for (const std::vector<std::uint8_t>& row : indexRows) {
            std::uint8_t acc = 0;
            unsigned used = 0;
            for (std::uint8_t index : row) {
                acc = static_cast<std::uint8_t>(acc | (index << (8 - bits - used)));
                used += bits;
                if (used == 8) {
                    rows.push_back(acc);
                    acc = 0;
                    used = 0;
                }
            }
            if (used) {
                rows.push_back(acc);
            }
            pad();
        }
    };
    switch (format) {
    case Format::Rgb24:
        rgbRows();
        break;
    case Format::Rgb555:
        s.bitsPerPixel = 16;
        sixteenBitRows(false, false);
        break;
    case Format::BitFields565:
        s = bitFields(recipe(width, height, 16), 40);
        s.masks = {0xF800, 0x07E0, 0x001F};
        sixteenBitRows(true, false);
        break;
    case Format::BitFields555V5TopDown:
        s = bitFields(recipe(width, -height, 16), 124);
        s.masks = {0x7C00, 0x03E0, 0x001F, 0};
        sixteenBitRows(false, true);
        break;
    case Format::Rle8:
    case Format::Rle4:
        s.bitsPerPixel = format == Format::Rle8 ? 8 : 4;
        s.compression = format == Format::Rle8 ? kBmpRle8 : kBmpRle4;
        s.palette = kPatternColours;
        s.colourUsed = static_cast<std::uint32_t>(kPatternColours.size());
        rows = test::encodeRunLength(indexRows, format == Format::Rle4);
        break;
    case Format::Core24:
        s.headerSize = 12;
        rgbRows();
        break;
    case Format::Core8:
    case Format::Core4:
        s.headerSize = 12;
        s.bitsPerPixel = format == Format::Core8 ? 8 : 4;
        s.palette = kPatternColours;
        s.palette.resize(std::size_t{1} << s.bitsPerPixel, 0x123456); // a full table, as OS/2 wants
        indexedRows(s.bitsPerPixel);
        break;
    }
    s.pixels = rows;
    return buildBmp(s);
}

// The colours the system would be handed, top row first, 0x00RRGGBB: from the converted copy
// (32 bits, bottom-up) or from 24-bit rows as stored.
std::vector<std::vector<std::uint32_t>> colours(const BmpImage& image) {
    std::vector<std::vector<std::uint32_t>> out(static_cast<std::size_t>(image.height));
    const unsigned bytes = image.bitsPerPixel / 8;
    for (int row = 0; row < image.height; ++row) {
        const std::size_t y = static_cast<std::size_t>(image.topDown ? row : image.height - 1 - row);
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.pixels.data() + static_cast<std::size_t>(row) * image.rowBytes +
                                    static_cast<std::size_t>(x) * bytes;
            out[y].push_back((std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0]);
        }
    }
    return out;
}

// The views must lie inside the file: the system reads exactly them.
void expectInside(const BmpImage& image, const std::vector<std::uint8_t>& file) {
    const auto* begin = file.data();
    const auto* end = file.data() + file.size();
    EXPECT_GE(image.info.data(), begin);
    EXPECT_LE(image.info.data() + image.info.size(), end);
    EXPECT_GE(image.pixels.data(), begin);
    EXPECT_LE(image.pixels.data() + image.pixels.size(), end);
}

// Catches a format the system reads that the reader refuses (a 1-bit mask, a 32-bit mask with
// colour masks, a V5 header, top-down rows), or a wrong count of what the system will read: an
// info block without its colour table or masks, or pixels cut short.
TEST(BmpImage, AcceptsTheFormatsTheSystemReadsAndMeasuresThem) {
    struct Case {
        const char* what;
        BmpRecipe recipe;
        std::size_t infoSize;
        std::uint32_t colours;
        std::size_t pixelBytes;
        bool topDown;
    };
    const Case cases[] = {
        {"24-bit, 40-byte header", recipe(2, 2, 24), 40, 0, 16, false},
        {"1-bit mask with its two colours", withPalette(recipe(8, 3, 1), 2), 48, 2, 12, false},
        {"4-bit, all sixteen colours", withPalette(recipe(3, 1, 4), 16), 104, 16, 4, false},
        {"8-bit, three colours used",
         [] {
             BmpRecipe s = withPalette(recipe(5, 2, 8), 3);
             s.colourUsed = 3;
             return s;
         }(),
         52, 3, 16, false},
        {"32-bit BI_RGB", recipe(3, 2, 32), 40, 0, 24, false},
        {"32-bit BI_BITFIELDS after a 40-byte header", bitFields(recipe(2, 2, 32), 40), 52, 0, 16, false},
        {"32-bit BI_BITFIELDS in a V4 header", bitFields(recipe(2, 2, 32), 108), 108, 0, 16, false},
        {"32-bit BI_BITFIELDS in a V5 header", bitFields(recipe(2, 2, 32), 124), 124, 0, 16, false},
        {"24-bit V5 header",
         [] {
             BmpRecipe s = recipe(1, 1, 24);
             s.headerSize = 124;
             return s;
         }(),
         124, 0, 4, false},
        {"top-down rows", recipe(2, -3, 24), 40, 0, 24, true},
        {"pixels after a gap",
         [] {
             BmpRecipe s = recipe(1, 1, 24);
             s.pixelOffset = 200;
             return s;
         }(),
         40, 0, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> file = buildBmp(c.recipe);
        BmpError error = BmpError::TooShort;
        const std::optional<BmpImage> image = readBmp(file, &error);
        ASSERT_TRUE(image.has_value()) << describe(error);
        EXPECT_EQ(error, BmpError::None);
        EXPECT_EQ(image->info.size(), c.infoSize);
        EXPECT_EQ(image->info.data(), file.data() + 14);
        EXPECT_EQ(image->colourCount, c.colours);
        EXPECT_EQ(image->pixels.size(), c.pixelBytes);
        EXPECT_EQ(image->topDown, c.topDown);
        EXPECT_EQ(image->height, c.recipe.height < 0 ? -c.recipe.height : c.recipe.height);
        EXPECT_EQ(image->width, c.recipe.width);
        expectInside(*image, file);
    }
}

// Catches headers the system would read past the buffer or misread: the 58-byte 8-bit file whose
// colour table is missing (about 1 KB past the end), colour counts beyond the depth, pixel arrays
// running past the end, sizes whose product wraps in 32 bits, and formats the reader does not
// support (other depths and compressions, bit fields with 24 bits, other header sizes).
TEST(BmpImage, RefusesWhatWouldReadOutsideTheFileOrIsNotSupported) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        BmpError error;
    };
    auto modified = [](BmpRecipe s, auto change) {
        change(s);
        return buildBmp(s);
    };
    std::vector<std::uint8_t> notBmp = buildBmp(recipe(2, 2, 24));
    notBmp[0] = 'P';
    // An 8-bit image with a 4-byte pixel array and no colour table: 58 bytes in all.
    const std::vector<std::uint8_t> eightBitWithoutColours = buildBmp(recipe(4, 1, 8));
    ASSERT_EQ(eightBitWithoutColours.size(), 58u);

    const Case cases[] = {
        {"empty", {}, BmpError::TooShort},
        {"file header only", std::vector<std::uint8_t>{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0},
         BmpError::TooShort},
        {"no BM", notBmp, BmpError::NotBmp},
        {"64-byte header", modified(recipe(2, 2, 24), [](BmpRecipe& s) { s.headerSize = 64; }),
         BmpError::UnsupportedHeader},
        {"8-bit, 58 bytes, no colour table", eightBitWithoutColours, BmpError::ColourTablePastEnd},
        // The two colours a 1-bit image indexes would run into its pixels.
        {"1-bit with one colour stored", buildBmp(withPalette(recipe(8, 1, 1), 1)),
         BmpError::PixelsOverlapHeader},
        {"8-bit, more colours than it can index",
         modified(withPalette(recipe(4, 1, 8), 257), [](BmpRecipe& s) { s.colourUsed = 257; }),
         BmpError::BadColourCount},
        {"24-bit, colour count past the end",
         modified(recipe(1, 1, 24), [](BmpRecipe& s) { s.colourUsed = 1000; }), BmpError::ColourTablePastEnd},
        {"bit fields without their masks",
         modified(recipe(1, 1, 32), [](BmpRecipe& s) { s.compression = 3; }), BmpError::ColourTablePastEnd},
        {"zero width", buildBmp(recipe(0, 2, 24)), BmpError::BadDimensions},
        {"negative width", buildBmp(recipe(-2, 2, 24)), BmpError::BadDimensions},
        {"zero height", buildBmp(recipe(2, 0, 24)), BmpError::BadDimensions},
        {"most negative height",
         modified(recipe(2, 1, 24),
                  [](BmpRecipe& s) {
                      s.height = INT32_MIN;
                      s.pixels = std::vector<std::uint8_t>(8);
                  }),
         BmpError::BadDimensions},
        {"two planes", modified(recipe(2, 2, 24), [](BmpRecipe& s) { s.planes = 2; }),
         BmpError::BadDimensions},
        {"2 bits", buildBmp(recipe(2, 2, 2)), BmpError::UnsupportedFormat},
        {"JPEG compression", modified(recipe(2, 2, 24), [](BmpRecipe& s) { s.compression = 4; }),
         BmpError::UnsupportedFormat},
        {"bit fields with 24 bits", buildBmp(bitFields(recipe(2, 2, 24), 40)), BmpError::UnsupportedFormat},
        {"pixels inside the colour table",
         modified(withPalette(recipe(8, 1, 1), 2), [](BmpRecipe& s) { s.pixelOffset = 14 + 40 + 4; }),
         BmpError::PixelsOverlapHeader},
        {"pixel offset past the end", withStoredPixelOffset(buildBmp(recipe(2, 2, 24)), 100000),
         BmpError::PixelsPastEnd},
        {"pixel offset just past the last whole row", withStoredPixelOffset(buildBmp(recipe(2, 2, 24)), 55),
         BmpError::PixelsPastEnd},
        {"one pixel byte short",
         modified(recipe(2, 2, 24), [](BmpRecipe& s) { s.pixels = std::vector<std::uint8_t>(15); }),
         BmpError::PixelsPastEnd},
        // 65536 x 65536 at 4 bytes a pixel is 2^34 bytes: 0 when wrapped to 32 bits.
        {"width x height wrapping 32 bits",
         modified(recipe(65536, 65536, 32), [](BmpRecipe& s) { s.pixels = std::vector<std::uint8_t>(16); }),
         BmpError::PixelsPastEnd},
        {"row longer than 4 GiB",
         modified(recipe(INT32_MAX, 1, 32), [](BmpRecipe& s) { s.pixels = std::vector<std::uint8_t>(16); }),
         BmpError::PixelsPastEnd},
        {"top-down rows wrapping 32 bits",
         modified(recipe(65536, -65536, 32), [](BmpRecipe& s) { s.pixels = std::vector<std::uint8_t>(16); }),
         BmpError::PixelsPastEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.file.empty() && c.error != BmpError::TooShort) << "the case built no file";
        BmpError error = BmpError::None;
        EXPECT_FALSE(readBmp(c.file, &error).has_value());
        EXPECT_EQ(error, c.error) << describe(error);
    }
}

// Catches a reader that trusts a field it has not bounds-checked: every proper prefix of good
// files (cut inside the file header, the info header, the masks, the colour table and the
// pixels) is refused, and never read past.
TEST(BmpImage, EveryTruncationOfAGoodFileIsRefused) {
    const std::vector<std::vector<std::uint8_t>> files = {
        buildBmp(withPalette(recipe(8, 3, 1), 2)),
        buildBmp(bitFields(recipe(2, 2, 32), 40)),
        buildBmp(bitFields(recipe(2, 2, 32), 124)),
        buildBmp(withPalette(recipe(3, 2, 8), 256)),
        patternFile(Format::Rgb555),
        patternFile(Format::BitFields565),
        patternFile(Format::Rle8),
        patternFile(Format::Rle4),
        patternFile(Format::Core8),
        patternFile(Format::Core24),
    };
    for (const std::vector<std::uint8_t>& file : files) {
        ASSERT_TRUE(readBmp(file).has_value());
        for (std::size_t size = 0; size < file.size(); ++size) {
            // A copy of exactly `size` bytes, so a sanitizer sees any read past it.
            const std::vector<std::uint8_t> cut(file.begin(),
                                                file.begin() + static_cast<std::ptrdiff_t>(size));
            EXPECT_FALSE(readBmp(cut).has_value()) << "cut at " << size << " of " << file.size();
        }
    }
}

// Catches an error without a description (traces would say nothing).
TEST(BmpImage, EveryErrorIsDescribed) {
    for (int e = static_cast<int>(BmpError::None); e <= static_cast<int>(BmpError::TooLarge); ++e) {
        EXPECT_FALSE(describe(static_cast<BmpError>(e)).empty());
        EXPECT_NE(describe(static_cast<BmpError>(e)), "unknown error");
    }
}

// Catches 16-bit, run-length encoded and core-header masks refused (a shaped form with one failed
// to start) or converted into other colours than the same mask stored with 24 bits: black must
// stay black and every other colour, the dim grey included, must stay what it is, row order
// included, so that both cut the same region.
TEST(BmpImage, ConvertedFormatsGiveTheColoursOfTheSameImageIn24Bits) {
    const std::optional<BmpImage> reference = readBmp(patternFile(Format::Rgb24));
    ASSERT_TRUE(reference);
    ASSERT_FALSE(reference->converted) << "24-bit images go to the system as stored";
    ASSERT_EQ(colours(*reference), kPattern);
    struct Case {
        const char* what;
        Format format;
        std::uint16_t storedBits;
        std::uint32_t storedCompression;
        bool core;
    };
    const Case cases[] = {
        {"16-bit 5-5-5", Format::Rgb555, 16, kBmpUncompressed, false},
        {"16-bit 5-6-5 bit fields", Format::BitFields565, 16, kBmpBitFields, false},
        {"16-bit 5-5-5 bit fields in a V5 header, top-down", Format::BitFields555V5TopDown, 16, kBmpBitFields,
         false},
        {"8-bit run-length encoded", Format::Rle8, 8, kBmpRle8, false},
        {"4-bit run-length encoded", Format::Rle4, 4, kBmpRle4, false},
        {"core header, 24 bits", Format::Core24, 24, kBmpUncompressed, true},
        {"core header, 8 bits", Format::Core8, 8, kBmpUncompressed, true},
        {"core header, 4 bits", Format::Core4, 4, kBmpUncompressed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> file = patternFile(c.format);
        BmpError error = BmpError::None;
        const std::optional<BmpImage> image = readBmp(file, &error);
        ASSERT_TRUE(image) << describe(error);
        ASSERT_TRUE(image->converted);
        EXPECT_EQ(image->storedBitsPerPixel, c.storedBits);
        EXPECT_EQ(image->storedCompression, c.storedCompression);
        EXPECT_EQ(image->coreHeader, c.core);
        EXPECT_EQ(image->bitsPerPixel, 32);
        EXPECT_EQ(image->compression, kBmpUncompressed);
        EXPECT_FALSE(image->topDown);
        EXPECT_EQ(image->info.size(), 40u);
        EXPECT_EQ(image->pixels.size(), 6u * 3 * 4);
        EXPECT_EQ(colours(*image), kPattern);
    }
}

// Catches run-length codes decoded wrongly: absolute runs (with their padding to 16 bits, also
// for an odd number of 4-bit indices), a delta that skips a row and a half (skipped pixels are
// black), and an index beyond the colour table (black).
TEST(BmpImage, RunLengthCodesAreDecodedAsTheFormatSays) {
    BmpRecipe rle8 = withPalette(recipe(4, 3, 8), 0);
    rle8.compression = kBmpRle8;
    rle8.palette = {K, W, R};
    rle8.colourUsed = 3;
    rle8.pixels = std::vector<std::uint8_t>{0, 3, 1, 2, 1, 0, // absolute: white, red, white, padded to a word
                                            1, 2,             // one red
                                            0, 0,             // end of line
                                            0, 2, 1, 1,       // delta: one right, one up (row 1 stays black)
                                            2, 1,             // two white
                                            1, 7,             // index 7: beyond the table
                                            0, 1};            // end of bitmap
    const std::optional<BmpImage> eight = readBmp(buildBmp(rle8));
    ASSERT_TRUE(eight);
    EXPECT_EQ(colours(*eight),
              (std::vector<std::vector<std::uint32_t>>{{K, W, W, K}, {K, K, K, K}, {W, R, W, R}}));
    // Two ends of line, then a delta along the top row.
    BmpRecipe top = rle8;
    top.pixels = std::vector<std::uint8_t>{0, 0, 0, 0, 0, 2, 1, 0, 2, 1, 0, 1};
    const std::optional<BmpImage> shifted = readBmp(buildBmp(top));
    ASSERT_TRUE(shifted);
    EXPECT_EQ(colours(*shifted),
              (std::vector<std::vector<std::uint32_t>>{{K, W, W, K}, {K, K, K, K}, {K, K, K, K}}));

    BmpRecipe rle4 = withPalette(recipe(5, 1, 4), 0);
    rle4.compression = kBmpRle4;
    rle4.palette = {K, W, R};
    rle4.colourUsed = 3;
    rle4.pixels = std::vector<std::uint8_t>{0, 5, 0x12, 0x12, 0x10, 0, 0, 1}; // 5 indices in 3 bytes + 1 pad
    const std::optional<BmpImage> four = readBmp(buildBmp(rle4));
    ASSERT_TRUE(four);
    EXPECT_EQ(colours(*four), (std::vector<std::vector<std::uint32_t>>{{W, R, W, R, W}}));
    rle4.pixels = std::vector<std::uint8_t>{5, 0x21, 0, 1}; // encoded: alternating red, white
    const std::optional<BmpImage> alternating = readBmp(buildBmp(rle4));
    ASSERT_TRUE(alternating);
    EXPECT_EQ(colours(*alternating), (std::vector<std::vector<std::uint32_t>>{{R, W, R, W, R}}));
}

// Catches malformed 16-bit, run-length and core-header images accepted (the system would be handed
// what they do not hold) or refused for the wrong reason; each is refused clearly, never read past.
TEST(BmpImage, MalformedConvertedFormatsAreRefused) {
    const auto sixteen = [](std::vector<std::uint32_t> masks) {
        BmpRecipe s = bitFields(recipe(2, 2, 16), 40);
        s.masks = std::move(masks);
        return buildBmp(s);
    };
    const auto rle = [](std::int32_t width, std::int32_t height, std::vector<std::uint8_t> data,
                        std::uint32_t compression = kBmpRle8, std::uint16_t bits = 8) {
        BmpRecipe s = recipe(width, height, bits);
        s.compression = compression;
        s.palette = {K, W};
        s.colourUsed = 2;
        s.pixels = std::move(data);
        return buildBmp(s);
    };
    std::vector<std::uint8_t> shortSizeField = rle(4, 1, {4, 1, 0, 1});
    shortSizeField[14 + 20] = 2; // the header's data size leaves out the end-of-bitmap code
    BmpRecipe core = recipe(2, 2, 8);
    core.headerSize = 12;
    core.palette.assign(256, W);
    std::vector<std::uint8_t> coreOffsetInHeader = buildBmp(core);
    coreOffsetInHeader[10] = 20;
    coreOffsetInHeader[11] = 0;
    BmpRecipe coreShortPixels = recipe(4, 4, 24);
    coreShortPixels.headerSize = 12;
    coreShortPixels.pixels = std::vector<std::uint8_t>(40);
    BmpRecipe core16 = recipe(2, 2, 16);
    core16.headerSize = 12;
    BmpRecipe coreNoWidth = recipe(1, 2, 24);
    coreNoWidth.headerSize = 12;
    std::vector<std::uint8_t> coreWithoutWidth = buildBmp(coreNoWidth);
    coreWithoutWidth[18] = 0;
    std::vector<std::uint8_t> coreCut = buildBmp(coreNoWidth);
    coreCut.resize(22);
    coreCut[2] = 22;

    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        BmpError error;
    };
    const Case cases[] = {
        {"16 bits, an empty mask", sixteen({0x7C00, 0, 0x1F}), BmpError::BadBitFields},
        {"16 bits, overlapping masks", sixteen({0x7C00, 0x7FE0, 0x1F}), BmpError::BadBitFields},
        {"16 bits, a mask with a gap", sixteen({0xF00F, 0x03E0, 0x0010}), BmpError::BadBitFields},
        {"16 bits, a mask beyond 16 bits", sixteen({0x1F0000, 0x03E0, 0x1F}), BmpError::BadBitFields},
        {"16 bits, one pixel byte short",
         [] {
             BmpRecipe s = recipe(2, 2, 16);
             s.pixels = std::vector<std::uint8_t>(7);
             return buildBmp(s);
         }(),
         BmpError::PixelsPastEnd},
        {"RLE8, an encoded run past the row's end", rle(4, 1, {5, 1, 0, 1}), BmpError::RunPastImage},
        {"RLE8, an absolute run past the row's end", rle(4, 1, {0, 5, 1, 1, 1, 1, 1, 0, 0, 1}),
         BmpError::RunPastImage},
        {"RLE8, a run after the last row", rle(4, 1, {4, 1, 0, 0, 1, 1, 0, 1}), BmpError::RunPastImage},
        {"RLE8, a delta past the right edge", rle(4, 2, {0, 2, 5, 0, 0, 1}), BmpError::RunPastImage},
        {"RLE8, a delta above the top", rle(4, 2, {0, 2, 0, 3, 0, 1}), BmpError::RunPastImage},
        {"RLE8, no end-of-bitmap code", rle(4, 1, {4, 1, 0, 0}), BmpError::RunLengthTruncated},
        {"RLE8, an absolute run cut", rle(4, 1, {0, 4, 1, 1}), BmpError::RunLengthTruncated},
        {"RLE8, a delta cut", rle(4, 1, {0, 2, 1}), BmpError::RunLengthTruncated},
        {"RLE8, no data at all", rle(4, 1, {}), BmpError::RunLengthTruncated},
        {"RLE8, the data size field cuts the codes", shortSizeField, BmpError::RunLengthTruncated},
        {"RLE4, a run past the row's end", rle(3, 1, {4, 0x11, 0, 1}, kBmpRle4, 4), BmpError::RunPastImage},
        {"RLE8, top-down", rle(4, -1, {4, 1, 0, 1}), BmpError::BadDimensions},
        {"RLE8 with 4 bits", rle(4, 1, {4, 1, 0, 1}, kBmpRle8, 4), BmpError::UnsupportedFormat},
        {"RLE4 with 8 bits", rle(4, 1, {4, 1, 0, 1}, kBmpRle4, 8), BmpError::UnsupportedFormat},
        // 65536 x 65536 pixels in a few bytes: refused before anything is allocated.
        {"RLE8 claiming 2^32 pixels", rle(65536, 65536, {0, 1}), BmpError::TooLarge},
        {"core header, 16 bits", buildBmp(core16), BmpError::UnsupportedFormat},
        {"core header, zero width", coreWithoutWidth, BmpError::BadDimensions},
        {"core header cut", coreCut, BmpError::HeaderPastEnd},
        {"core header, pixels inside it", coreOffsetInHeader, BmpError::PixelsOverlapHeader},
        {"core header, pixels past the end", buildBmp(coreShortPixels), BmpError::PixelsPastEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BmpError error = BmpError::None;
        EXPECT_FALSE(readBmp(c.file, &error).has_value());
        EXPECT_EQ(error, c.error) << describe(error);
    }
}

// Catches a core-header image whose colour table is shorter than its depth indexes (seen in the
// wild) refused, or coloured from the bytes after the table: the entries before the pixels are
// its colours, indices beyond them black.
TEST(BmpImage, CoreHeaderWithAShortColourTable) {
    BmpRecipe s = recipe(3, 1, 8);
    s.headerSize = 12;
    s.palette = {W, R};
    s.pixels = std::vector<std::uint8_t>{1, 0, 5, 0};
    const std::optional<BmpImage> image = readBmp(buildBmp(s));
    ASSERT_TRUE(image);
    EXPECT_EQ(colours(*image), (std::vector<std::vector<std::uint32_t>>{{R, W, K}}));
}

} // namespace
} // namespace vz
