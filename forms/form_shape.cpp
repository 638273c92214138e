// Window shapes from a mask image: every pure black pixel of the mask is cut away.
#include "forms/form.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vz {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr DWORD kRectsPerStep = 100;
constexpr DWORD kRectsPerRegion = 2000;

int numberFrom(const std::wstring& text) {
    return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
}

struct RegionBuilder {
    std::vector<std::uint8_t> buffer;
    DWORD room = 0;
    HRGN result = nullptr;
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
        HRGN part = ExtCreateRegion(useTransform ? &transform : nullptr, static_cast<DWORD>(buffer.size()),
                                    reinterpret_cast<const RGNDATA*>(buffer.data()));
        if (part) {
            if (!result) {
                result = part;
            } else {
                CombineRgn(result, result, part, RGN_OR);
                DeleteObject(part);
            }
        }
        reset();
    }
};

// A region of the non-black runs of `bitmap`, translated by the offsets; null when none.
HRGN regionFromBitmap(HBITMAP bitmap, int xOffset, int yOffset) {
    BITMAP bm{};
    if (!GetObjectW(bitmap, sizeof(bm), &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) {
        return nullptr;
    }
    const int width = bm.bmWidth;
    const int height = bm.bmHeight;
    HDC memory = CreateCompatibleDC(nullptr);
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section =
        CreateDIBSection(memory, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section || !bits) {
        DeleteDC(memory);
        return nullptr;
    }
    HGDIOBJ oldSection = SelectObject(memory, section);
    HDC source = CreateCompatibleDC(memory);
    HGDIOBJ oldSource = SelectObject(source, bitmap);
    BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
    SelectObject(source, oldSource);
    DeleteDC(source);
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
    const auto* pixels = static_cast<const std::uint8_t*>(bits);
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
    SelectObject(memory, oldSection);
    DeleteObject(section);
    DeleteDC(memory);
    return builder.result;
}

} // namespace

bool Form::makeMaskBitmap(const std::vector<std::uint8_t>& image) {
    if (image.size() < kFileHeaderSize + kInfoHeaderSize || image[0] != 'B' || image[1] != 'M') {
        return false;
    }
    std::uint32_t bitsOffset = 0;
    std::memcpy(&bitsOffset, image.data() + 10, sizeof(bitsOffset));
    if (bitsOffset >= image.size()) {
        return false;
    }
    BITMAPINFOHEADER info{};
    std::memcpy(&info, image.data() + kFileHeaderSize, sizeof(info));
    // Refuse pixel arrays that would run past the end of the image.
    const long long rowBytes = ((static_cast<long long>(info.biWidth) * info.biBitCount + 31) / 32) * 4;
    const long long rows = info.biHeight < 0 ? -static_cast<long long>(info.biHeight) : info.biHeight;
    if (info.biWidth <= 0 || rows <= 0 || info.biCompression != BI_RGB ||
        rowBytes * rows > static_cast<long long>(image.size() - bitsOffset)) {
        return false;
    }
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBitmap(screen, &info, CBM_INIT, image.data() + bitsOffset,
                                    reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (!bitmap) {
        return false;
    }
    shapeBitmap_.reset(bitmap);
    return true;
}

void Form::applyShape(int xOffset, int yOffset) {
    if (!shapeBitmap_) {
        return;
    }
    HRGN region = regionFromBitmap(shapeBitmap_.get(), xOffset, yOffset);
    if (region && !SetWindowRgn(formWindow_, region, TRUE)) {
        DeleteObject(region);
    }
}

void Form::setShape(const std::wstring& maskPath) {
    setShapeAt(L"0", L"0", maskPath);
}

void Form::setShapeAt(const std::wstring& x, const std::wstring& y, const std::wstring& maskPath) {
    std::ifstream file(std::filesystem::path(maskPath), std::ios::binary);
    if (!file) {
        return;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        return;
    }
    shapeBitmap_.reset();
    if (!makeMaskBitmap(bytes)) {
        return;
    }
    applyShape(numberFrom(x), numberFrom(y));
    styleFlags_ |= kStyleShaped;
}

void Form::clearShape() {
    styleFlags_ &= ~static_cast<std::uint32_t>(kStyleShaped);
    SetWindowRgn(formWindow_, nullptr, TRUE);
}

} // namespace vz
