// Window shapes from a mask image: every pure black pixel of the mask is cut away.
#include "forms/form.h"

#include "forms/bmp_bitmap.h"
#include "platform/dib_section.h"
#include "platform/read_file.h"
#include "platform/text_conversion.h"

#include <algorithm>

namespace vz {

namespace {

constexpr DWORD kRectsPerStep = 100;
constexpr DWORD kRectsPerRegion = 2000;

// The rectangles of the runs found so far, made into regions in blocks of kRectsPerRegion and
// combined into one.
struct RegionBuilder {
    std::vector<std::uint8_t> buffer;
    DWORD room = 0;
    UniqueRegion result;
    XFORM transform{};
    bool useTransform = false;

    RGNDATAHEADER& header() { return *reinterpret_cast<RGNDATAHEADER*>(buffer.data()); }
    RECT* rects() { return reinterpret_cast<RECT*>(buffer.data() + sizeof(RGNDATAHEADER)); }

    void reset() {
        header().nCount = 0;
        SetRect(&header().rcBound, 2147483647, 2147483647, 0, 0);
    }
    void grow() {
        room += kRectsPerStep;
        buffer.resize(sizeof(RGNDATAHEADER) + sizeof(RECT) * room);
    }
    void start() {
        grow();
        RGNDATAHEADER& h = header();
        h.dwSize = sizeof(RGNDATAHEADER);
        h.iType = RDH_RECTANGLES;
        h.nRgnSize = 0;
        reset();
    }
    void add(LONG left, LONG top, LONG right, LONG bottom) {
        if (header().nCount >= room) {
            grow();
        }
        RGNDATAHEADER& h = header();
        SetRect(&rects()[h.nCount], left, top, right, bottom);
        h.rcBound.left = std::min(h.rcBound.left, left);
        h.rcBound.top = std::min(h.rcBound.top, top);
        h.rcBound.right = std::max(h.rcBound.right, right);
        h.rcBound.bottom = std::max(h.rcBound.bottom, bottom);
        ++h.nCount;
        if (h.nCount == kRectsPerRegion) {
            flush();
        }
    }
    void flush() {
        UniqueRegion part(ExtCreateRegion(useTransform ? &transform : nullptr,
                                          static_cast<DWORD>(buffer.size()),
                                          reinterpret_cast<const RGNDATA*>(buffer.data())));
        if (part) {
            if (!result) {
                result = std::move(part);
            } else {
                CombineRgn(result.get(), result.get(), part.get(), RGN_OR);
            }
        }
        reset();
    }
};

// A region of the non-black runs of `bitmap`, translated by the offsets; empty when none.
UniqueRegion regionFromBitmap(HBITMAP bitmap, int xOffset, int yOffset) {
    BITMAP bm{};
    if (!GetObjectW(bitmap, sizeof(bm), &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) {
        return {};
    }
    const int width = bm.bmWidth;
    const int height = bm.bmHeight;
    UniqueDc memory(CreateCompatibleDC(nullptr));
    DibSection section = createDibSection32(memory.get(), width, height, RowOrder::BottomUp);
    if (!memory || !section) {
        return {};
    }
    {
        SelectObjectGuard selectSection(memory.get(), section.bitmap.get());
        UniqueDc source(CreateCompatibleDC(memory.get()));
        SelectObjectGuard selectSource(source.get(), bitmap);
        BitBlt(memory.get(), 0, 0, width, height, source.get(), 0, 0, SRCCOPY);
    }
    GdiFlush();

    RegionBuilder builder;
    if (xOffset != 0 || yOffset != 0) {
        builder.useTransform = true;
        builder.transform.eM11 = 1.0f;
        builder.transform.eM22 = 1.0f;
        builder.transform.eDx = static_cast<float>(xOffset);
        builder.transform.eDy = static_cast<float>(yOffset);
    }
    builder.start();
    const size_t stride = static_cast<size_t>(width) * 4;
    const auto* pixels = static_cast<const std::uint8_t*>(section.bits);
    for (int y = 0; y < height; ++y) {
        // Bottom-up section: the image's top row is the last row in memory.
        const std::uint8_t* row = pixels + stride * static_cast<size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const int x0 = x;
            while (x < width) {
                const std::uint8_t* p = row + static_cast<size_t>(x) * 4;
                if (p[0] == 0 && p[1] == 0 && p[2] == 0) {
                    break;
                }
                ++x;
            }
            if (x > x0) {
                builder.add(x0, y, x, y + 1);
            }
        }
    }
    builder.flush();
    return std::move(builder.result);
}

} // namespace

bool Form::makeMaskBitmap(const std::vector<std::uint8_t>& image) {
    UniqueBitmap bitmap = screenBitmapFromBmp(image);
    if (!bitmap) {
        return false;
    }
    shapeBitmap_ = std::move(bitmap);
    return true;
}

void Form::applyShape(int xOffset, int yOffset) {
    if (!shapeBitmap_) {
        return;
    }
    UniqueRegion region = regionFromBitmap(shapeBitmap_.get(), xOffset, yOffset);
    // Once set, the region belongs to the window.
    if (region && SetWindowRgn(formWindow_.get(), region.get(), TRUE)) {
        (void)region.release();
    }
}

void Form::setShape(const std::wstring& maskPath) {
    setShapeAt(L"0", L"0", maskPath);
}

void Form::setShapeAt(const std::wstring& x, const std::wstring& y, const std::wstring& maskPath) {
    const std::optional<std::vector<std::uint8_t>> bytes = readWholeFile(pathFromWide(maskPath));
    if (!bytes) {
        return;
    }
    shapeBitmap_.reset();
    if (!makeMaskBitmap(*bytes)) {
        return;
    }
    applyShape(decimalToInt(x), decimalToInt(y));
    styleFlags_ |= kStyleShaped;
}

void Form::clearShape() {
    styleFlags_ &= ~static_cast<std::uint32_t>(kStyleShaped);
    SetWindowRgn(formWindow_.get(), nullptr, TRUE);
}

} // namespace vz
