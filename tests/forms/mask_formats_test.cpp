// Shaped forms and the splash screen over the bitmap formats the runtime reads: a form is made
// with each kind of mask and its window region checked pixel by pixel, converted formats against
// the same mask stored with 24 bits; bitmaps that would make the system read past their bytes,
// or are malformed, are refused.
#include "forms/splash_screen.h"
#include "platform/win_handles.h"
#include "tests/support/bmp_builder.h"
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

// A 24-bit mask, and the same mask as the formats the reader converts: 16 bits (5-5-5, and 5-6-5
// bit fields), run-length encoded 8 and 4 bits, a core header with 24 and 1 bits. The kept pixels
// are a dim colour (one step above black in 5 bits) so that a conversion that loses it shows.
constexpr std::uint32_t kKept = 0x081008;

enum class Stored { Rgb24, Rgb555, BitFields565, Rle8, Rle4, Core24, Core1 };

std::vector<std::uint8_t> storedMask(Stored format) {
    BmpRecipe s;
    s.width = kWidth;
    s.height = kHeight;
    std::vector<std::uint8_t> rows;
    std::vector<std::vector<std::uint8_t>> indexRows(kHeight, std::vector<std::uint8_t>(kWidth));
    for (int x = 0; x < kWidth; ++x) {
        for (auto& row : indexRows) {
            row[static_cast<std::size_t>(x)] = isCutColumn(x) ? 0 : 1;
        }
    }
    const auto pad = [&rows] {
        while (rows.size() % 4 != 0) {
            rows.push_back(0);
        }
    };
    switch (format) {
    case Stored::Rgb24:
    case Stored::Core24:
        s.bitsPerPixel = 24;
        s.headerSize = format == Stored::Core24 ? 12 : 40;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const std::uint32_t c = isCutColumn(x) ? 0 : kKept;
                rows.push_back(static_cast<std::uint8_t>(c));
                rows.push_back(static_cast<std::uint8_t>(c >> 8));
                rows.push_back(static_cast<std::uint8_t>(c >> 16));
            }
            pad();
        }
        break;
    case Stored::Rgb555:
    case Stored::BitFields565:
        s.bitsPerPixel = 16;
        if (format == Stored::BitFields565) {
            s.compression = 3;
            s.masks = {0xF800, 0x07E0, 0x001F};
        }
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // kKept: red 8 >> 3 = 1, green 16 >> 3 = 2 (16 >> 2 = 4 in 6 bits), blue 1.
                const std::uint16_t v = isCutColumn(x) ? 0
                                        : format == Stored::Rgb555
                                            ? static_cast<std::uint16_t>((1 << 10) | (2 << 5) | 1)
                                            : static_cast<std::uint16_t>((1 << 11) | (4 << 5) | 1);
                rows.push_back(static_cast<std::uint8_t>(v));
                rows.push_back(static_cast<std::uint8_t>(v >> 8));
            }
            pad();
        }
        break;
    case Stored::Rle8:
    case Stored::Rle4:
        s.bitsPerPixel = format == Stored::Rle8 ? 8 : 4;
        s.compression = format == Stored::Rle8 ? 1 : 2;
        s.palette = {0x000000, kKept};
        s.colourUsed = 2;
        rows = test::encodeRunLength(indexRows, format == Stored::Rle4);
        break;
    case Stored::Core1:
        s.bitsPerPixel = 1;
        s.headerSize = 12;
        s.palette = {0x000000, kKept};
        for (const auto& row : indexRows) {
            std::uint8_t bits = 0;
            for (int x = 0; x < kWidth; ++x) {
                bits = static_cast<std::uint8_t>(bits | (row[static_cast<std::size_t>(x)] << (7 - x)));
            }
            rows.push_back(bits);
            pad();
        }
        break;
    }
    s.pixels = rows;
    return buildBmp(s);
}

class MaskFormatTest : public test::FormWindowFixture {
protected:
    // A shaped form with the mask; null when its creation failed.
    Form* makeShaped(const std::vector<std::uint8_t>& mask) {
        FormSettings s = test::formSettings(60, 50, kWidth, kHeight);
        s.windowType = WindowType::Shaped;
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

// Catches a shaped form that fails to start with a mask stored as common image editors write it
// (16 bits, run-length encoded, a core header), or whose region differs from that of the same mask
// stored with 24 bits.
TEST_F(MaskFormatTest, ConvertedMasksCutTheRegionOfThe24BitMask) {
    Form* reference = makeShaped(storedMask(Stored::Rgb24));
    ASSERT_NE(reference, nullptr);
    const std::vector<std::string> expected = regionPicture(reference->getWindow());
    ASSERT_EQ(expected, std::vector<std::string>(kHeight, "###...##"));
    struct Case {
        const char* what;
        Stored format;
    };
    const Case cases[] = {
        {"16 bits, 5-5-5", Stored::Rgb555},         {"16 bits, 5-6-5 bit fields", Stored::BitFields565},
        {"8-bit run-length encoded", Stored::Rle8}, {"4-bit run-length encoded", Stored::Rle4},
        {"core header, 24 bits", Stored::Core24},   {"core header, 1 bit", Stored::Core1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form* form = makeShaped(storedMask(c.format));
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
    BmpRecipe rle = eightBit;  // run-length encoded, but its colour table is missing too
    rle.compression = 1;
    BmpRecipe runPastRow;
    runPastRow.width = kWidth;
    runPastRow.height = kHeight;
    runPastRow.bitsPerPixel = 8;
    runPastRow.compression = 1;
    runPastRow.palette = {0x000000, 0xFFFFFF};
    runPastRow.colourUsed = 2;
    runPastRow.pixels = std::vector<std::uint8_t>{kWidth + 1, 1, 0, 1};
    BmpRecipe shortPixels;
    shortPixels.width = kWidth;
    shortPixels.height = kHeight;
    shortPixels.pixels = std::vector<std::uint8_t>(10);
    const std::vector<std::uint8_t> cases[] = {buildBmp(eightBit), buildBmp(rle), buildBmp(runPastRow),
                                               buildBmp(shortPixels),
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
