// setShape, setShapeAt and clearShape on a real form window: the window region read back pixel
// by pixel after each, with the masks given as files the way a movie names them.
#include "platform/read_file.h"
#include "platform/win_handles.h"
#include "tests/support/bmp_builder.h"
#include "window_test_fixture.h"

#include <string>
#include <vector>

namespace vz {
namespace {

namespace fs = std::filesystem;

// A 32-bit mask file of the picture (top row first; '#' kept, '.' black).
std::vector<std::uint8_t> maskFile(const std::vector<std::string>& picture) {
    test::BmpRecipe s;
    s.width = static_cast<std::int32_t>(picture[0].size());
    s.height = -static_cast<std::int32_t>(picture.size());
    s.bitsPerPixel = 32;
    std::vector<std::uint8_t> pixels;
    for (const std::string& row : picture) {
        for (char c : row) {
            const std::uint8_t v = c == '#' ? 0xFF : 0x00;
            pixels.insert(pixels.end(), {v, v, v, 0});
        }
    }
    s.pixels = pixels;
    return test::buildBmp(s);
}

class ShapeTest : public test::FormWindowFixture {
protected:
    // An ordinary popup form of 40 x 30 at (80, 60).
    Form* makePlainForm() {
        FormSettings s = test::formSettings(80, 60, 40, 30);
        s.windowType = WindowType::Normal;
        s.popupFrame = true;
        return create(static_cast<std::int32_t>(forms.size()) + 1, s);
    }
    std::wstring writeMask(const std::wstring& name, const std::vector<std::uint8_t>& bytes) {
        const fs::path path = temp / name;
        EXPECT_TRUE(writeWholeFile(path, bytes));
        return path.wstring();
    }
    // The window region over a width x height area at (dx, dy); empty when the window has none.
    static std::vector<std::string> regionPicture(HWND window, int width, int height, int dx = 0,
                                                  int dy = 0) {
        UniqueRegion region(CreateRectRgn(0, 0, 0, 0));
        std::vector<std::string> rows;
        if (GetWindowRgn(window, region.get()) == ERROR) {
            return rows;
        }
        for (int y = 0; y < height; ++y) {
            std::string row;
            for (int x = 0; x < width; ++x) {
                row += PtInRegion(region.get(), x + dx, y + dy) ? '#' : '.';
            }
            rows.push_back(row);
        }
        return rows;
    }
    static bool hasRegion(HWND window) {
        UniqueRegion region(CreateRectRgn(0, 0, 0, 0));
        return GetWindowRgn(window, region.get()) != ERROR;
    }
};

const std::vector<std::string> kRing = {"#####", "#...#", "#.#.#", "#...#", "#####"};
const std::vector<std::string> kBar = {"..##.", "..##."};

// Catches a shape not set on the window, offsets ignored or read other than as decimal texts,
// clearShape leaving the region or the style flag, a later setShape not replacing the bitmap,
// and unreadable or refused files changing the region.
TEST_F(ShapeTest, SetShapeSetShapeAtAndClearShape) {
    Form* form = makePlainForm();
    ASSERT_NE(form, nullptr);
    HWND window = form->getWindow();
    ASSERT_FALSE(hasRegion(window));
    const std::wstring ring = writeMask(L"ring.bmp", maskFile(kRing));
    const std::wstring bar = writeMask(L"bar.bmp", maskFile(kBar));
    const std::wstring notBmp = writeMask(L"not.bmp", {'G', 'I', 'F', '8', '9', 'a', 0, 0});

    form->setShape(ring);
    EXPECT_EQ(regionPicture(window, 5, 5), kRing);
    EXPECT_TRUE(form->shaped());
    // Nothing of the window beyond the mask stays.
    EXPECT_EQ(regionPicture(window, 40, 30, 0, 0)[10], std::string(40, '.'));

    form->setShapeAt(L"10", L"20", bar);
    EXPECT_EQ(regionPicture(window, 5, 2, 10, 20), kBar);
    EXPECT_EQ(regionPicture(window, 5, 2), std::vector<std::string>(2, "....."));

    // Decimal texts as the movie sends them: leading blanks and signs, garbage read as 0.
    form->setShapeAt(L" 3", L"+2px", ring);
    EXPECT_EQ(regionPicture(window, 5, 5, 3, 2), kRing);
    form->setShapeAt(L"abc", L"", bar);
    EXPECT_EQ(regionPicture(window, 5, 2), kBar);

    // A file that cannot be read changes nothing.
    form->setShape((temp / L"missing.bmp").wstring());
    EXPECT_EQ(regionPicture(window, 5, 2), kBar);
    // A file that is no bitmap leaves the region as it is too.
    form->setShape(notBmp);
    EXPECT_EQ(regionPicture(window, 5, 2), kBar);

    form->clearShape();
    EXPECT_FALSE(hasRegion(window));
    EXPECT_FALSE(form->shaped());

    // After a clear, a new shape applies again.
    form->setShape(ring);
    EXPECT_EQ(regionPicture(window, 5, 5), kRing);
}

// Catches an all-black mask that leaves the window whole instead of hiding all of it.
TEST_F(ShapeTest, AllBlackMaskHidesTheWindow) {
    Form* form = makePlainForm();
    ASSERT_NE(form, nullptr);
    form->setShape(writeMask(L"black.bmp", maskFile({"....", "...."})));
    UniqueRegion region(CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(GetWindowRgn(form->getWindow(), region.get()), NULLREGION);
    EXPECT_TRUE(form->shaped());
}

} // namespace
} // namespace vz
