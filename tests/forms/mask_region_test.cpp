// The region made from a mask: pictures of small masks read back pixel by pixel, the blocks of
// 2000 rectangles and the buffer's growth by 100, and the offsets.
#include "forms/mask_region.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vz {
namespace {

// A picture, top row first: '#' a kept (white) pixel, '.' black, 'a' black with a non-zero fourth
// byte, 'n' nearly black (blue 1), which is kept.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // bottom-up, 4 bytes a pixel
};

Mask maskOf(const std::vector<std::string>& rows) {
    Mask m;
    m.height = static_cast<int>(rows.size());
    m.width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        for (char c : *row) {
            const std::uint32_t bgra = c == '#'   ? 0x00FFFFFFu
                                       : c == 'a' ? 0xFF000000u
                                       : c == 'n' ? 0x00000001u
                                                  : 0;
            for (int shift = 0; shift < 32; shift += 8) {
                m.pixels.push_back(static_cast<std::uint8_t>(bgra >> shift));
            }
        }
    }
    return m;
}

UniqueRegion build(const Mask& m, MaskRegionStats* stats = nullptr, int dx = 0, int dy = 0) {
    return regionFromPixels(m.pixels.data(), m.width, m.height, dx, dy, stats);
}

// What the region keeps of a width x height area at (dx, dy), as a picture of '#' and '.'.
std::vector<std::string> pictureOf(HRGN region, int width, int height, int dx = 0, int dy = 0) {
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            row += PtInRegion(region, x + dx, y + dy) ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

// The picture with every cut pixel written '.'.
std::vector<std::string> keptOf(std::vector<std::string> rows) {
    for (std::string& row : rows) {
        for (char& c : row) {
            c = (c == '#' || c == 'n') ? '#' : '.';
        }
    }
    return rows;
}

// Catches runs cut at the wrong pixel, rows turned upside down, a fourth byte taken into account,
// nearly black pixels cut, or an empty mask giving no region (or a full one).
TEST(MaskRegion, SmallMasksReadBackPixelByPixel) {
    struct Case {
        const char* what;
        std::vector<std::string> picture;
        std::uint64_t runs;
    };
    const Case cases[] = {
        {"full", {"#####", "#####", "#####"}, 3},
        {"empty", {".....", ".....", "....."}, 0},
        {"one pixel", {".....", "...#.", "....."}, 1},
        {"top-left and bottom-right", {"#....", ".....", "....#"}, 2},
        {"hole", {"#####", "#...#", "#.#.#", "#...#", "#####"}, 1 + 2 + 3 + 2 + 1},
        {"black with a fourth byte", {"#aa##", "aa#aa"}, 2 + 1},
        {"nearly black is kept", {"nnn..", "..nnn"}, 2},
        {"one column", {"#", ".", "#"}, 2},
        {"border one pixel wide", {"......", ".####.", ".####.", "......"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Mask m = maskOf(c.picture);
        MaskRegionStats stats;
        UniqueRegion region = build(m, &stats);
        ASSERT_TRUE(region);
        EXPECT_EQ(pictureOf(region.get(), m.width, m.height), keptOf(c.picture));
        EXPECT_EQ(stats.runs, c.runs);
        EXPECT_EQ(stats.blocks, 1u);
        // Nothing outside the mask.
        RECT box{};
        const int kind = GetRgnBox(region.get(), &box);
        if (c.runs == 0) {
            EXPECT_EQ(kind, NULLREGION);
        } else {
            EXPECT_GE(box.left, 0);
            EXPECT_GE(box.top, 0);
            EXPECT_LE(box.right, m.width);
            EXPECT_LE(box.bottom, m.height);
        }
    }
}

// Catches the region built from the wrong blocks: a buffer that does not grow by 100 up to 2000,
// a block made at another count, the rest after the last full block lost, or blocks that combine
// into another region than one made run by run.
TEST(MaskRegion, BlocksOf2000AndGrowthBy100) {
    struct Case {
        int runs;
        unsigned blocks;
        unsigned growths;
    };
    const Case cases[] = {
        {1, 1, 1},     {99, 1, 1},    {100, 1, 1},   {101, 1, 2},   {1999, 1, 20},
        {2000, 2, 20}, {2001, 2, 20}, {4000, 3, 20}, {4500, 3, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runs);
        // One row of `runs` single-pixel runs, each followed by a black pixel.
        std::string row;
        for (int i = 0; i < c.runs; ++i) {
            row += "#.";
        }
        const Mask m = maskOf({row});
        MaskRegionStats stats;
        UniqueRegion region = build(m, &stats);
        ASSERT_TRUE(region);
        EXPECT_EQ(stats.runs, static_cast<std::uint64_t>(c.runs));
        EXPECT_EQ(stats.blocks, c.blocks);
        EXPECT_EQ(stats.growths, c.growths);
        EXPECT_EQ(stats.finalRoom, c.growths * kMaskRegionRectStep);
        UniqueRegion expected(CreateRectRgn(0, 0, 0, 0));
        for (int i = 0; i < c.runs; ++i) {
            UniqueRegion one(CreateRectRgn(2 * i, 0, 2 * i + 1, 1));
            CombineRgn(expected.get(), expected.get(), one.get(), RGN_OR);
        }
        EXPECT_TRUE(EqualRgn(region.get(), expected.get()));
    }
}

// Catches offsets ignored, applied the wrong way round, or scaling the region.
TEST(MaskRegion, OffsetsMoveTheRegion) {
    const std::vector<std::string> picture = {"##..", "#..#"};
    const Mask m = maskOf(picture);
    UniqueRegion region = build(m, nullptr, 10, 20);
    ASSERT_TRUE(region);
    EXPECT_EQ(pictureOf(region.get(), m.width, m.height, 10, 20), picture);
    RECT box{};
    GetRgnBox(region.get(), &box);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 20);
    EXPECT_EQ(box.right, 14);
    EXPECT_EQ(box.bottom, 22);
}

// Catches a crash or a region from nothing.
TEST(MaskRegion, NoPixelsNoRegion) {
    EXPECT_FALSE(regionFromPixels(nullptr, 4, 4, 0, 0));
    const Mask m = maskOf({"##"});
    EXPECT_FALSE(regionFromPixels(m.pixels.data(), 0, 1, 0, 0));
    EXPECT_FALSE(regionFromPixels(m.pixels.data(), 2, -1, 0, 0));
    EXPECT_FALSE(regionFromBitmap(nullptr, 0, 0));
}

} // namespace
} // namespace vz
