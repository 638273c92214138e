#include "forms/bmp_image.h"

namespace vz {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
constexpr std::size_t kColourMasksSize = 12; // three 32-bit masks after a 40-byte header
constexpr std::size_t kColourEntrySize = 4;  // RGBQUAD

std::uint16_t read16(std::span<const std::uint8_t> bytes, std::size_t at) noexcept {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t read32(std::span<const std::uint8_t> bytes, std::size_t at) noexcept {
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

bool knownInfoHeaderSize(std::uint32_t size) noexcept {
    // BITMAPINFOHEADER, BITMAPV4HEADER and BITMAPV5HEADER: the ones the system documents.
    return size == 40 || size == 108 || size == 124;
}

bool acceptedDepth(std::uint16_t bits, std::uint32_t compression) noexcept {
    if (compression == kBmpBitFields) {
        return bits == 32;
    }
    if (compression != kBmpUncompressed) {
        return false;
    }
    return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
}

std::optional<BmpImage> fail(BmpError* out, BmpError error) noexcept {
    if (out) {
        *out = error;
    }
    return std::nullopt;
}

} // namespace

std::string_view describe(BmpError error) noexcept {
    switch (error) {
    case BmpError::None:
        return "no error";
    case BmpError::TooShort:
        return "too short for the bitmap headers";
    case BmpError::NotBmp:
        return "not a bitmap file";
    case BmpError::UnsupportedHeader:
        return "unsupported information header";
    case BmpError::HeaderPastEnd:
        return "information header past the end";
    case BmpError::BadDimensions:
        return "bad dimensions";
    case BmpError::UnsupportedFormat:
        return "unsupported depth or compression";
    case BmpError::BadColourCount:
        return "more colours than the depth can index";
    case BmpError::ColourTablePastEnd:
        return "colour table past the end";
    case BmpError::PixelsOverlapHeader:
        return "pixel offset inside the headers";
    case BmpError::PixelsPastEnd:
        return "pixels past the end";
    }
    return "unknown error";
}

std::optional<BmpImage> readBmp(std::span<const std::uint8_t> file, BmpError* error) noexcept {
    if (error) {
        *error = BmpError::None;
    }
    const std::uint64_t fileSize = file.size();
    if (fileSize < kFileHeaderSize + 4) {
        return fail(error, fileSize >= 2 && (file[0] != 'B' || file[1] != 'M') ? BmpError::NotBmp
                                                                               : BmpError::TooShort);
    }
    if (file[0] != 'B' || file[1] != 'M') {
        return fail(error, BmpError::NotBmp);
    }
    const std::uint64_t pixelOffset = read32(file, 10);
    const std::uint32_t headerSize = read32(file, kFileHeaderSize);
    if (!knownInfoHeaderSize(headerSize)) {
        return fail(error, BmpError::UnsupportedHeader);
    }
    if (kFileHeaderSize + headerSize > fileSize) {
        return fail(error, BmpError::HeaderPastEnd);
    }
    const std::size_t h = kFileHeaderSize;
    const auto width = static_cast<std::int32_t>(read32(file, h + 4));
    const auto height = static_cast<std::int32_t>(read32(file, h + 8));
    const std::uint16_t planes = read16(file, h + 12);
    const std::uint16_t bits = read16(file, h + 14);
    const std::uint32_t compression = read32(file, h + 16);
    const std::uint32_t colourUsed = read32(file, h + 32);
    if (width <= 0 || height == 0 || height == INT32_MIN || planes != 1) {
        return fail(error, BmpError::BadDimensions);
    }
    if (!acceptedDepth(bits, compression)) {
        return fail(error, BmpError::UnsupportedFormat);
    }

    // What follows the header: the masks (only a 40-byte header leaves them outside itself),
    // then the colour table: the used entries, or every entry the depth indexes when 0.
    std::uint64_t colourCount = colourUsed;
    if (bits <= 8) {
        const std::uint32_t indexable = 1u << bits;
        if (colourCount > indexable) {
            return fail(error, BmpError::BadColourCount);
        }
        if (colourCount == 0) {
            colourCount = indexable;
        }
    }
    std::uint64_t infoSize = headerSize;
    if (compression == kBmpBitFields && headerSize == kInfoHeaderSize) {
        infoSize += kColourMasksSize;
    }
    infoSize += colourCount * kColourEntrySize; // at most 2^32 * 4: no overflow in 64 bits
    if (kFileHeaderSize + infoSize > fileSize) {
        return fail(error, BmpError::ColourTablePastEnd);
    }
    if (pixelOffset < kFileHeaderSize + infoSize) {
        return fail(error, BmpError::PixelsOverlapHeader);
    }

    // Rows are padded to whole 32-bit words. width * bits < 2^37 and the row count is below 2^31,
    // so the product is checked against what is left instead of being formed blindly.
    const std::uint64_t rows = height < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(height))
                                          : static_cast<std::uint64_t>(height);
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    if (pixelOffset > fileSize || rowBytes > UINT32_MAX) {
        return fail(error, BmpError::PixelsPastEnd);
    }
    const std::uint64_t left = fileSize - pixelOffset;
    if (rows > left / rowBytes) {
        return fail(error, BmpError::PixelsPastEnd);
    }

    BmpImage image;
    image.info = file.subspan(kFileHeaderSize, static_cast<std::size_t>(infoSize));
    image.pixels =
        file.subspan(static_cast<std::size_t>(pixelOffset), static_cast<std::size_t>(rows * rowBytes));
    image.width = width;
    image.height = static_cast<std::int32_t>(rows);
    image.topDown = height < 0;
    image.bitsPerPixel = bits;
    image.compression = compression;
    image.colourCount = static_cast<std::uint32_t>(colourCount);
    image.rowBytes = static_cast<std::uint32_t>(rowBytes);
    return image;
}

} // namespace vz
