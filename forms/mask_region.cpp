/*
 * Scans a 32-bit image row by row for runs of non-black pixels and turns them into one window
 * region. The scan hands each run to a builder, which collects rectangles in a single reusable
 * buffer, converts a full buffer into a region and merges that into the result. A last flush must
 * come before the result is taken, or the rectangles still in the buffer would be lost. Bitmaps
 * are first copied into a section whose bits can be read directly.
 */
#include "forms/mask_region.h"

#include "platform/dib_section.h"

#include <algorithm>
#include <vector>

namespace vz {

namespace {

// The rectangles of the runs found so far, in the system's region data layout.
class RegionBuilder {
public:
    RegionBuilder(int xOffset, int yOffset, MaskRegionStats& stats) : stats_(stats) {
        if (xOffset != 0 || yOffset != 0) {
            useTransform_ = true;
            transform_.eM11 = 1.0f;
            transform_.eM22 = 1.0f;
            transform_.eDx = static_cast<float>(xOffset);
            transform_.eDy = static_cast<float>(yOffset);
        }
        // The header lives inside the buffer, so the buffer needs its first allocation before
        // header() can be used.
        grow();
        RGNDATAHEADER& h = header();
        h.dwSize = sizeof(RGNDATAHEADER);
        h.iType = RDH_RECTANGLES;
        h.nRgnSize = 0;
        reset();
    }

    void add(LONG left, LONG top, LONG right, LONG bottom) {
        // Growing may move the buffer, so the header reference is fetched only afterwards. Room
        // rises 100, 200 and so on up to 2000, where the flush below empties the buffer, so it
        // never grows past that.
        if (header().nCount >= room_) {
            grow();
        }
        RGNDATAHEADER& h = header();
        SetRect(&rects()[h.nCount], left, top, right, bottom);
        h.rcBound.left = std::min(h.rcBound.left, left);
        h.rcBound.top = std::min(h.rcBound.top, top);
        h.rcBound.right = std::max(h.rcBound.right, right);
        h.rcBound.bottom = std::max(h.rcBound.bottom, bottom);
        ++h.nCount;
        ++stats_.runs;
        if (h.nCount == kMaskRegionBlock) {
            flush();
        }
    }

    // Makes a region of the buffer, combines it into the result and empties the buffer.
    void flush() {
        // The size covers the whole buffer, spare room included; nCount tells how many rectangles
        // count.
        UniqueRegion part(ExtCreateRegion(useTransform_ ? &transform_ : nullptr,
                                          static_cast<DWORD>(buffer_.size()),
                                          reinterpret_cast<const RGNDATA*>(buffer_.data())));
        ++stats_.blocks;
        if (part) {
            if (!result_) {
                result_ = std::move(part);
            } else {
                CombineRgn(result_.get(), result_.get(), part.get(), RGN_OR);
            }
        }
        reset();
    }

    UniqueRegion take() {
        stats_.finalRoom = room_;
        return std::move(result_);
    }

private:
    RGNDATAHEADER& header() { return *reinterpret_cast<RGNDATAHEADER*>(buffer_.data()); }
    RECT* rects() { return reinterpret_cast<RECT*>(buffer_.data() + sizeof(RGNDATAHEADER)); }

    void reset() {
        header().nCount = 0;
        // Inverted bounds, so the first rectangle's min and max replace all four. Starting right
        // and bottom at 0 works because the scan's coordinates are never negative; the offsets
        // come in later, through the transform.
        SetRect(&header().rcBound, 2147483647, 2147483647, 0, 0);
    }
    void grow() {
        room_ += kMaskRegionRectStep;
        buffer_.resize(sizeof(RGNDATAHEADER) + sizeof(RECT) * room_);
        ++stats_.growths;
    }

    MaskRegionStats& stats_;
    std::vector<std::uint8_t> buffer_;
    DWORD room_ = 0;
    UniqueRegion result_;
    XFORM transform_{};
    bool useTransform_ = false;
};

} // namespace

UniqueRegion regionFromPixels(const std::uint8_t* pixels, int width, int height, int xOffset, int yOffset,
                              MaskRegionStats* stats) {
    MaskRegionStats ignored;
    MaskRegionStats& counted = stats ? *stats : ignored;
    // Cleared before the input check, so rejected input reports zeros and not an earlier build's
    // counts.
    counted = MaskRegionStats{};
    if (!pixels || width <= 0 || height <= 0) {
        return {};
    }
    RegionBuilder builder(xOffset, yOffset, counted);
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        // Bottom-up: the image's top row is the last row in memory.
        const std::uint8_t* row = pixels + stride * static_cast<std::size_t>(height - 1 - y);
        // The inner loop stops on a black pixel or the row's end, and ++x then steps over that
        // black pixel. With width 6 and pixels 1, 2, 4 and 5 lit, the runs are 1 to 3 and 4 to 6,
        // right edge exclusive.
        for (int x = 0; x < width; ++x) {
            const int x0 = x;
            while (x < width) {
                const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
                // The fourth byte is ignored, so opaque black is cut away too.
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
    // Runs even with nothing buffered: this is what gives an all-black mask an empty region
    // instead of null.
    builder.flush();
    return builder.take();
}

UniqueRegion regionFromBitmap(HBITMAP bitmap, int xOffset, int yOffset, MaskRegionStats* stats) {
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
        // The inner scope deselects both bitmaps before the device contexts and the section are
        // released; GDI does not delete a bitmap that is still selected.
        SelectObjectGuard selectSection(memory.get(), section.bitmap.get());
        UniqueDc source(CreateCompatibleDC(memory.get()));
        SelectObjectGuard selectSource(source.get(), bitmap);
        BitBlt(memory.get(), 0, 0, width, height, source.get(), 0, 0, SRCCOPY);
    }
    // GDI may batch the copy, so it has to be finished before the section's memory is read.
    GdiFlush();
    return regionFromPixels(static_cast<const std::uint8_t*>(section.bits), width, height, xOffset, yOffset,
                            stats);
}

} // namespace vz
