// The bitmap reader that stands between the splash and mask images and the system's bitmap
// functions: what it accepts, what it refuses, and that everything it hands on lies inside the
// file's bytes.
#include "bmp_builder.h"
#include "forms/bmp_image.h"

#include <gtest/gtest.h>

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
// support (compressed, 16-bit, core headers, bit fields with other depths).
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
        {"core header", modified(recipe(2, 2, 24), [](BmpRecipe& s) { s.headerSize = 12; }),
         BmpError::UnsupportedHeader},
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
        {"16 bits", buildBmp(recipe(2, 2, 16)), BmpError::UnsupportedFormat},
        {"2 bits", buildBmp(recipe(2, 2, 2)), BmpError::UnsupportedFormat},
        {"RLE8", modified(withPalette(recipe(2, 2, 8), 256), [](BmpRecipe& s) { s.compression = 1; }),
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
    for (int e = static_cast<int>(BmpError::None); e <= static_cast<int>(BmpError::PixelsPastEnd); ++e) {
        EXPECT_FALSE(describe(static_cast<BmpError>(e)).empty());
        EXPECT_NE(describe(static_cast<BmpError>(e)), "unknown error");
    }
}

} // namespace
} // namespace vz
