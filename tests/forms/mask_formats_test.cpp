// Shaped forms and the splash screen over the bitmap formats the system reads: a form is made
// with each kind of mask and its window region checked pixel by pixel; bitmaps that would make
// the system read past their bytes are refused.
#include "bmp_builder.h"
#include "forms/splash_screen.h"
#include "platform/win_handles.h"
#include "window_test_fixture.h"

#include <string>
#include <vector>

namespace vz {
namespace {

namespace fs = std::filesystem;
using test::BmpRecipe;
using test::buildBmp;

constexpr int kWidth = 8;
constexpr int kHeight = 4;
// The mask's black columns (cut away): every row keeps columns 0-2 and 6-7.
constexpr bool isCutColumn(int x) {
    return x >= 3 && x <= 5;
}

// A 1-bit mask whose colour table is the reverse of the usual: index 0 white, index 1 black.
// Only a reader that hands the system the file's own colour table cuts the right columns.
std::vector<std::uint8_t> oneBitMask() {
    BmpRecipe s;
    s.width = kWidth;
    s.height = kHeight;
    s.bitsPerPixel = 1;
    s.palette = {0x00FFFFFF, 0x00000000};
    std::vector<std::uint8_t> rows(test::bmpRowBytes(kWidth, 1) * kHeight, 0);
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t bits = 0;
        for (int x = 0; x < kWidth; ++x) {
            if (isCutColumn(x)) {
                bits |= static_cast<std::uint8_t>(0x80 >> x);
            }
        }
        rows[static_cast<std::size_t>(y) * test::bmpRowBytes(kWidth, 1)] = bits;
    }
    s.pixels = rows;
    return buildBmp(s);
}

// A 32-bit mask with colour masks, after a 40-byte header or inside a V5 header.
std::vector<std::uint8_t> bitFieldsMask(std::uint32_t headerSize, bool topDown) {
    BmpRecipe s;
    s.width = kWidth;
    s.height = topDown ? -kHeight : kHeight;
    s.bitsPerPixel = 32;
    s.compression = 3;
    s.headerSize = headerSize;
    s.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    if (headerSize == 40) {
        s.masks.pop_back();
    }
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Black pixels with a non-zero fourth byte still count as black.
            const std::uint32_t pixel = isCutColumn(x) ? 0xFF000000u : 0xFF20C0E0u;
            for (int shift = 0; shift < 32; shift += 8) {
                rows.push_back(static_cast<std::uint8_t>(pixel >> shift));
            }
        }
    }
    s.pixels = rows;
    return buildBmp(s);
}

class MaskFormatTest : public test::FormWindowFixture {
protected:
    // A shaped form with the mask; null when its creation failed.
    Form* makeShaped(const std::vector<std::uint8_t>& mask) {
        FormSettings s;
        s.x = 60;
        s.y = 50;
        s.width = kWidth;
        s.height = kHeight;
        s.visibleAtStart = true;
        s.windowType = WindowType::Shaped;
        s.alpha = 255;
        s.movie = bytesInMemory(movieOfVersion9());
        s.maskImage = mask;
        return create(static_cast<std::int32_t>(forms.size()) + 1, s);
    }

    // Which pixels of the window its region keeps, row by row ('#' kept, '.' cut).
    static std::vector<std::string> regionPicture(HWND window) {
        UniqueRegion region(CreateRectRgn(0, 0, 0, 0));
        std::vector<std::string> rows;
        if (GetWindowRgn(window, region.get()) == ERROR) {
            return rows;
        }
        for (int y = 0; y < kHeight; ++y) {
            std::string row;
            for (int x = 0; x < kWidth; ++x) {
                row += PtInRegion(region.get(), x, y) ? '#' : '.';
            }
            rows.push_back(row);
        }
        return rows;
    }
};

// Catches masks the system reads that the form refused (a 32-bit BI_BITFIELDS mask, a V5 header)
// or read wrongly: a 1-bit mask coloured from memory after a short copy of its header instead of
// its own colour table, a top-down mask turned upside down.
TEST_F(MaskFormatTest, EachFormatCutsItsBlackColumns) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> mask;
    };
    const Case cases[] = {
        {"1 bit, reversed colour table", oneBitMask()},
        {"32-bit BI_BITFIELDS after a 40-byte header", bitFieldsMask(40, false)},
        {"32-bit BI_BITFIELDS in a V5 header", bitFieldsMask(124, false)},
        {"32-bit BI_BITFIELDS, top-down", bitFieldsMask(40, true)},
    };
    const std::vector<std::string> expected(kHeight, "###...##");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form* form = makeShaped(c.mask);
        ASSERT_NE(form, nullptr) << "the form was not created";
        EXPECT_EQ(regionPicture(form->getWindow()), expected);
    }
}

// Catches a shaped form created (and the system reading past the image) from a mask whose colour
// table, pixels or format the reader refuses; the form fails as a mask that is no bitmap does.
TEST_F(MaskFormatTest, UnreadableMasksFailTheForm) {
    BmpRecipe eightBit;
    eightBit.width = 4;
    eightBit.height = 1;
    eightBit.bitsPerPixel = 8; // 58 bytes: no room for its 256 colours
    BmpRecipe rle = eightBit;
    rle.compression = 1;
    BmpRecipe shortPixels;
    shortPixels.width = kWidth;
    shortPixels.height = kHeight;
    shortPixels.pixels = std::vector<std::uint8_t>(10);
    const std::vector<std::uint8_t> cases[] = {buildBmp(eightBit), buildBmp(rle), buildBmp(shortPixels),
                                               std::vector<std::uint8_t>{'B', 'M', 1, 2}};
    for (const auto& mask : cases) {
        EXPECT_EQ(makeShaped(mask), nullptr) << "mask of " << mask.size() << " bytes";
    }
}

// Catches setShape accepting a mask file in a format the form refuses at creation, or refusing a
// 1-bit mask file: the run-time path goes through the same reader.
TEST_F(MaskFormatTest, SetShapeReadsTheSameFormats) {
    Form* form = makeShaped(bitFieldsMask(40, false));
    ASSERT_NE(form, nullptr);
    form->clearShape();
    const fs::path file = temp / L"mask.bmp";
    const std::vector<std::uint8_t> mask = oneBitMask();
    {
        UniqueFile out(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        ASSERT_TRUE(out &&
                    WriteFile(out.get(), mask.data(), static_cast<DWORD>(mask.size()), &written, nullptr));
    }
    form->setShape(file.wstring());
    EXPECT_EQ(regionPicture(form->getWindow()), std::vector<std::string>(kHeight, "###...##"));
}

// Catches a splash shown from a bitmap whose colour table lies past its bytes (the system would
// read about 1 KB beyond the buffer) and a splash refusing a 1-bit image.
TEST(SplashBitmapTest, ShowsOnlyBitmapsTheSystemCanReadInside) {
    BmpRecipe eightBit;
    eightBit.width = 4;
    eightBit.height = 1;
    eightBit.bitsPerPixel = 8;
    const std::vector<std::uint8_t> truncatedTable = buildBmp(eightBit);
    ASSERT_EQ(truncatedTable.size(), 58u);
    SplashScreen splash;
    EXPECT_FALSE(splash.show(GetModuleHandleW(nullptr), truncatedTable, 50, nullptr, 0, 0, 10, 10, nullptr));
    EXPECT_EQ(splash.window(), nullptr);
    EXPECT_TRUE(splash.show(GetModuleHandleW(nullptr), oneBitMask(), 50, nullptr, 0, 0, 10, 10, nullptr));
    splash.destroy();
}

} // namespace
} // namespace vz
