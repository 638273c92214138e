// The engine's pictures as the control keeps them: a frame event's premultiplied BGRA taken into
// the DIB, painted at its place with its alpha into a 32-bit section (the layered drawing) and
// opaque on any other DC, clipped to where it is painted; a malformed frame leaves the last
// picture in place.
#include "player/engine/engine_picture.h"

#include "player/engine/base64.h"

#include <gtest/gtest.h>

#include <vector>

namespace vz::player {
namespace {

// A frame event of width x height pixels, each (x, y) made by `pixel` (premultiplied B,G,R,A).
std::string frameLine(int width, int height, uint32_t (*pixel)(int, int), const std::string& extra = {}) {
    std::vector<uint8_t> bytes;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixel(x, y);
            for (int k = 0; k < 4; ++k) {
                bytes.push_back(static_cast<uint8_t>(p >> (8 * k)));
            }
        }
    }
    std::string text;
    appendBase64(text, bytes.data(), bytes.size());
    return "{\"ev\":\"frame\",\"seq\":1,\"width\":" + std::to_string(width) +
           ",\"height\":" + std::to_string(height) +
           ",\"format\":\"bgra\",\"premultiplied\":true,\"bytes\":\"" + text + "\"" + extra + "}";
}

// Left half opaque red, right half blue at half coverage (premultiplied: 0x80 blue, alpha 0x80).
uint32_t halves(int x, int) {
    return x < 2 ? 0xFFFF0000u : 0x80000080u;
}
uint32_t green(int, int) {
    return 0xFF00FF00u;
}

JsonObject parsed(const std::string& line) {
    auto object = parseJsonObject(line);
    EXPECT_TRUE(object);
    return object ? *object : JsonObject{};
}

TEST(EnginePicture, TakesTheFramesPixelsInOrder) {
    EnginePicture picture;
    std::string error;
    ASSERT_TRUE(picture.take(parsed(frameLine(4, 3, halves)), error)) << error;
    EXPECT_EQ(picture.width(), 4);
    EXPECT_EQ(picture.height(), 3);
    EXPECT_EQ(picture.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(picture.pixel(3, 2), 0x80000080u);
    EXPECT_EQ(picture.pixel(4, 0), 0u); // outside
}

// Catches a frame that replaces (or clears) the picture although it could not be read.
TEST(EnginePicture, MalformedFramesKeepTheLastPicture) {
    const std::string good = frameLine(2, 2, green);
    struct Case {
        const char* what;
        std::string line;
    } cases[] = {
        {"no size", "{\"ev\":\"frame\",\"seq\":2,\"format\":\"bgra\",\"premultiplied\":true,\"bytes\":\"\"}"},
        {"too wide",
         "{\"ev\":\"frame\",\"width\":16385,\"height\":1,\"format\":\"bgra\",\"premultiplied\":true,"
         "\"bytes\":\"\"}"},
        {"other format", frameLine(2, 2, halves, ",\"format\":\"rgba\"")},
        {"not premultiplied", frameLine(2, 2, halves, ",\"premultiplied\":false")},
        {"short bytes", frameLine(2, 1, halves, ",\"height\":2")},
        {"long bytes", frameLine(2, 2, halves, ",\"width\":1")},
        {"not base64",
         "{\"ev\":\"frame\",\"width\":1,\"height\":1,\"format\":\"bgra\",\"premultiplied\":true,"
         "\"bytes\":\"@@@@\"}"},
    };
    for (const Case& c : cases) {
        EnginePicture picture;
        std::string error;
        ASSERT_TRUE(picture.take(parsed(good), error));
        EXPECT_FALSE(picture.take(parsed(c.line), error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(picture.width(), 2) << c.what;
        EXPECT_EQ(picture.pixel(1, 1), 0xFF00FF00u) << c.what;
    }
}

// A target section (top-down or bottom-up) of 6 x 5 pixels filled with `fill`.
struct Target {
    DibSection section;
    UniqueDc dc{::CreateCompatibleDC(nullptr)};
    HGDIOBJ old = nullptr;
    int height = 5;
    RowOrder order;
    Target(RowOrder o, uint32_t fill) : section(createDibSection32(nullptr, 6, 5, o)), order(o) {
        for (int i = 0; i < 30; ++i) {
            static_cast<uint32_t*>(section.bits)[i] = fill;
        }
        old = ::SelectObject(dc.get(), section.bitmap.get());
    }
    ~Target() { ::SelectObject(dc.get(), old); }
    uint32_t at(int x, int y) const {
        const int row = order == RowOrder::TopDown ? y : height - 1 - y;
        return static_cast<const uint32_t*>(section.bits)[row * 6 + x];
    }
};

// Catches a picture drawn upside down, at the wrong corner, past its bounds, or with its alpha
// lost on the layered path.
TEST(EnginePicture, PaintsItsPixelsWithAlphaIntoASectionAtItsPlace) {
    EnginePicture picture;
    std::string error;
    ASSERT_TRUE(picture.take(parsed(frameLine(4, 3, halves)), error));
    for (RowOrder order : {RowOrder::TopDown, RowOrder::BottomUp}) {
        Target target(order, 0x11111111u);
        // At (1, 1), clipped to 3 x 5: the picture's fourth column stays out.
        const RECT covered = picture.paint(target.dc.get(), RECT{1, 1, 4, 6});
        EXPECT_EQ(covered.left, 1);
        EXPECT_EQ(covered.top, 1);
        EXPECT_EQ(covered.right, 4);
        EXPECT_EQ(covered.bottom, 4);
        EXPECT_EQ(target.at(0, 0), 0x11111111u);
        EXPECT_EQ(target.at(1, 1), 0xFFFF0000u);
        EXPECT_EQ(target.at(2, 3), 0xFFFF0000u);
        EXPECT_EQ(target.at(3, 3), 0x80000080u); // alpha kept
        EXPECT_EQ(target.at(4, 1), 0x11111111u); // clipped
        EXPECT_EQ(target.at(1, 4), 0x11111111u); // below the picture
    }
}

TEST(EnginePicture, PaintsOpaqueOnAnOrdinaryDc) {
    EnginePicture picture;
    std::string error;
    ASSERT_TRUE(picture.take(parsed(frameLine(4, 3, halves)), error));
    HDC screen = ::GetDC(nullptr);
    UniqueDc dc(::CreateCompatibleDC(screen));
    UniqueBitmap bitmap(::CreateCompatibleBitmap(screen, 6, 5));
    ::ReleaseDC(nullptr, screen);
    SelectObjectGuard select(dc.get(), bitmap.get());
    picture.paint(dc.get(), RECT{0, 0, 6, 5});
    EXPECT_EQ(::GetPixel(dc.get(), 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(::GetPixel(dc.get(), 3, 2), RGB(0, 0, 128));
}

TEST(EnginePicture, NoPictureCoversNothing) {
    EnginePicture picture;
    Target target(RowOrder::TopDown, 0x22222222u);
    const RECT covered = picture.paint(target.dc.get(), RECT{0, 0, 6, 5});
    EXPECT_EQ(covered.right - covered.left, 0);
    EXPECT_TRUE(picture.empty());
    EXPECT_EQ(target.at(0, 0), 0x22222222u);
}

} // namespace
} // namespace vz::player
