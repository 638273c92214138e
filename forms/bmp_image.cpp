/*
 * Turns the bytes of a bitmap file into a BmpImage whose views have been checked against the
 * file's length. The checks run in file order, and each one makes the reads and sums after it
 * valid, so their sequence matters. Uncompressed images without a core header and not of 16 bits
 * leave early with views into the file. The rest are decoded through the bmp_convert functions
 * into a buffer the image owns, and the views are then switched to that buffer.
 */
#include "forms/bmp_image.h"

#include "forms/bmp_convert.h"

#include <algorithm>

namespace vz {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
constexpr std::size_t kColourMasksSize = 12; // three 32-bit masks after a 40-byte header
constexpr std::size_t kColourEntrySize = 4;  // RGBQUAD

// Assembles the value byte by byte, little-endian, so neither alignment nor the machine's byte
// order matters. There is no bounds check: the caller must have shown that `at + 1` lies inside
// `bytes`.
std::uint16_t read16(std::span<const std::uint8_t> bytes, std::size_t at) noexcept {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t read32(std::span<const std::uint8_t> bytes, std::size_t at) noexcept {
    // Each byte is widened before its shift, because a promoted int shifted by 24 could reach the
    // sign bit.
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

constexpr std::size_t kCoreHeaderSize = 12; // BITMAPCOREHEADER
constexpr std::size_t kCoreEntrySize = 3;   // RGBTRIPLE

bool knownInfoHeaderSize(std::uint32_t size) noexcept {
    // BITMAPINFOHEADER, BITMAPV4HEADER and BITMAPV5HEADER: the ones the system documents.
    return size == 40 || size == 108 || size == 124;
}

// Depth and compression are judged as a pair: 8 bits passes with BI_RGB and BI_RLE8, for example,
// but not with BI_RLE4.
bool acceptedDepth(std::uint16_t bits, std::uint32_t compression) noexcept {
    switch (compression) {
    case kBmpUncompressed:
        return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case kBmpRle8:
        return bits == 8;
    case kBmpRle4:
        return bits == 4;
    case kBmpBitFields:
        return bits == 16 || bits == 32;
    default:
        return false;
    }
}

std::optional<BmpImage> fail(BmpError* out, BmpError error) noexcept {
    if (out) {
        *out = error;
    }
    return std::nullopt;
}

// The image handed to the system from now on is `converted` (see bmp::blankImage).
void useConverted(BmpImage& image, std::vector<std::uint8_t> converted) {
    // The vector gets its final home before any view is taken of it. Moving the shared pointer
    // into the image at the end leaves the bytes where they are, so the spans stay valid.
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(converted));
    const std::span<const std::uint8_t> all(*shared);
    // The stored format has to be saved before the fields below are overwritten with the converted
    // one.
    image.storedBitsPerPixel = image.bitsPerPixel;
    image.storedCompression = image.compression;
    image.info = all.first(kInfoHeaderSize);
    image.pixels = all.subspan(kInfoHeaderSize);
    image.topDown = false;
    image.bitsPerPixel = 32;
    image.compression = kBmpUncompressed;
    image.colourCount = 0;
    image.rowBytes = static_cast<std::uint32_t>(image.width) * 4;
    image.converted = std::move(shared);
}

std::optional<BmpImage> readBmpImpl(std::span<const std::uint8_t> file, BmpError* error,
                                    std::uint64_t maxConvertedPixels) {
    const std::uint64_t fileSize = file.size();
    // The four extra bytes are the information header's size field, read below at offset 14. A
    // shorter file is reported as NotBmp only if its first two bytes are there and wrong.
    if (fileSize < kFileHeaderSize + 4) {
        return fail(error, fileSize >= 2 && (file[0] != 'B' || file[1] != 'M') ? BmpError::NotBmp
                                                                               : BmpError::TooShort);
    }
    if (file[0] != 'B' || file[1] != 'M') {
        return fail(error, BmpError::NotBmp);
    }
    const std::uint64_t pixelOffset = read32(file, 10);
    const std::uint32_t headerSize = read32(file, kFileHeaderSize);
    const bool core = headerSize == kCoreHeaderSize;
    if (!core && !knownInfoHeaderSize(headerSize)) {
        return fail(error, BmpError::UnsupportedHeader);
    }
    // The size is one of the known ones by now, at most 124, so this sum cannot wrap even where
    // size_t has 32 bits.
    if (kFileHeaderSize + headerSize > fileSize) {
        return fail(error, BmpError::HeaderPastEnd);
    }
    const std::size_t h = kFileHeaderSize;
    // A core header has 16-bit, unsigned width and height, rows always bottom-up, no compression.
    const auto width = core ? static_cast<std::int32_t>(read16(file, h + 4))
                            : static_cast<std::int32_t>(read32(file, h + 4));
    // The cast to a signed type is what reveals a top-down image: a stored 0xFFFFFFFE becomes -2,
    // two rows from the top.
    const auto height = core ? static_cast<std::int32_t>(read16(file, h + 6))
                             : static_cast<std::int32_t>(read32(file, h + 8));
    const std::uint16_t planes = read16(file, core ? h + 8 : h + 12);
    const std::uint16_t bits = read16(file, core ? h + 10 : h + 14);
    const std::uint32_t compression = core ? kBmpUncompressed : read32(file, h + 16);
    const std::uint32_t imageSize = core ? 0 : read32(file, h + 20);
    const std::uint32_t colourUsed = core ? 0 : read32(file, h + 32);
    const bool runLength = compression == kBmpRle8 || compression == kBmpRle4;
    // Compressed images are bottom-up only.
    if (width <= 0 || height == 0 || height == INT32_MIN || planes != 1 || (runLength && height < 0)) {
        // INT32_MIN is refused because its positive counterpart does not fit the 32-bit height
        // stored in the image.
        return fail(error, BmpError::BadDimensions);
    }
    if (!acceptedDepth(bits, compression) || (core && bits != 1 && bits != 4 && bits != 8 && bits != 24)) {
        return fail(error, BmpError::UnsupportedFormat);
    }

    // What follows the header: the masks (only a 40-byte header leaves them outside itself),
    // then the colour table: the used entries, or every entry the depth indexes when 0. A core
    // header's table has 3-byte entries, as many as the depth indexes or as fit before the pixels.
    std::uint64_t colourCount = colourUsed;
    // Above 8 bits the pixels hold colours, not indexes, so a count given there is not capped by
    // the depth, though its entries must still fit in the file.
    if (bits <= 8) {
        const std::uint32_t indexable = 1u << bits;
        if (colourCount > indexable) {
            return fail(error, BmpError::BadColourCount);
        }
        if (colourCount == 0) {
            colourCount = indexable;
        }
        // The guard keeps the unsigned subtraction from wrapping; a smaller offset is refused
        // further down. With 4 bits and the pixels at offset 32, (32 - 14 - 12) / 3 leaves 2
        // entries instead of 16.
        if (core && pixelOffset >= kFileHeaderSize + kCoreHeaderSize) {
            colourCount = std::min<std::uint64_t>(
                colourCount, (pixelOffset - kFileHeaderSize - kCoreHeaderSize) / kCoreEntrySize);
        }
    }
    std::uint64_t infoSize = headerSize;
    if (compression == kBmpBitFields && headerSize == kInfoHeaderSize) {
        infoSize += kColourMasksSize;
    }
    // Taken before the table's size is added, so it marks the first colour entry: 14 + 40 + 12 =
    // 66 for a 40-byte header with masks.
    const std::uint64_t tableOffset = kFileHeaderSize + infoSize;
    infoSize += colourCount * (core ? kCoreEntrySize : kColourEntrySize); // at most 2^32 * 4: no overflow
    if (kFileHeaderSize + infoSize > fileSize) {
        return fail(error, BmpError::ColourTablePastEnd);
    }
    if (pixelOffset < kFileHeaderSize + infoSize) {
        return fail(error, BmpError::PixelsOverlapHeader);
    }
    if (pixelOffset > fileSize) {
        return fail(error, BmpError::PixelsPastEnd);
    }

    // Rows are padded to whole 32-bit words. width * bits < 2^37 and the row count is below 2^31,
    // so the product is checked against what is left instead of being formed blindly.
    const std::uint64_t rows = height < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(height))
                                          : static_cast<std::uint64_t>(height);
    // Rounds the bits up to whole words, then counts bytes: 5 pixels of 24 bits give (120 + 31) /
    // 32 = 4 words, so 16 bytes. Width and depth are at least 1 here, so the result is never 0 and
    // can serve as a divisor.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    const std::uint64_t left = fileSize - pixelOffset;
    // Passing this check also means that rows * rowBytes is at most `left`, so the product formed
    // below cannot overflow. Run-length data is exempt, as its length does not follow from the
    // dimensions.
    if (!runLength && (rowBytes > UINT32_MAX || rows > left / rowBytes)) {
        return fail(error, BmpError::PixelsPastEnd);
    }

    BmpImage image;
    image.info = file.subspan(kFileHeaderSize, static_cast<std::size_t>(infoSize));
    image.width = width;
    image.height = static_cast<std::int32_t>(rows);
    image.topDown = height < 0;
    image.bitsPerPixel = bits;
    image.compression = compression;
    image.colourCount = static_cast<std::uint32_t>(colourCount);
    // For run-length images this is provisional and may be cut short; useConverted replaces it.
    image.rowBytes = static_cast<std::uint32_t>(rowBytes);
    image.storedBitsPerPixel = bits;
    image.storedCompression = compression;
    image.coreHeader = core;
    if (!runLength) {
        image.pixels =
            file.subspan(static_cast<std::size_t>(pixelOffset), static_cast<std::size_t>(rows * rowBytes));
    }
    if (!core && !runLength && bits != 16) {
        return image; // the system reads it as stored
    }

    // Checked before blankImage allocates anything. Both factors are below 2^31, so the product
    // fits 64 bits.
    if (static_cast<std::uint64_t>(width) * rows > maxConvertedPixels) {
        return fail(error, BmpError::TooLarge);
    }
    // The span runs on to the end of the file; it is `count` that limits the table. Direct-colour
    // depths get a count of 0.
    const bmp::Palette palette{file.subspan(static_cast<std::size_t>(tableOffset)),
                               bits <= 8 ? static_cast<std::uint32_t>(colourCount) : 0,
                               core ? static_cast<unsigned>(kCoreEntrySize)
                                    : static_cast<unsigned>(kColourEntrySize)};
    bmp::ChannelMasks masks = bmp::kMasks555;
    if (bits == 16 && compression == kBmpBitFields) {
        // After a 40-byte header, or inside a longer one: at the same place either way.
        const std::size_t at = kFileHeaderSize + kInfoHeaderSize;
        // These reads are in bounds: a 40-byte header had its 12 mask bytes counted in infoSize,
        // and the longer headers extend past offset 66.
        masks = bmp::ChannelMasks{read32(file, at), read32(file, at + 4), read32(file, at + 8)};
        if (!bmp::validMasks(masks, 16)) {
            return fail(error, BmpError::BadBitFields);
        }
    }
    std::vector<std::uint8_t> converted = bmp::blankImage(width, image.height);
    if (runLength) {
        // The data: as long as the header says, or to the end of the file when it says 0.
        std::uint64_t length = left;
        // A stated size reaching beyond the file is ignored in favour of the bytes that remain.
        if (imageSize != 0 && imageSize < left) {
            length = imageSize;
        }
        const BmpError decoded = bmp::decodeRunLength(
            file.subspan(static_cast<std::size_t>(pixelOffset), static_cast<std::size_t>(length)), bits,
            width, image.height, palette, converted);
        if (decoded != BmpError::None) {
            return fail(error, decoded);
        }
    } else {
        // Reads the view of the stored rows and their direction, so it has to run before
        // useConverted replaces both.
        bmp::convertRows(image.pixels, image.rowBytes, width, image.height, image.topDown, bits, palette,
                         masks, converted);
    }
    useConverted(image, std::move(converted));
    return image;
}

} // namespace

// The switch names every enumerator, and the views refer to string literals, so they stay valid
// for the whole run.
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
    case BmpError::BadBitFields:
        return "colour masks empty, overlapping or with gaps";
    case BmpError::RunPastImage:
        return "run-length code outside the image";
    case BmpError::RunLengthTruncated:
        return "run-length data ends before its end";
    case BmpError::TooLarge:
        return "too large to convert";
    }
    // Reached only by a number cast to BmpError that matches no enumerator.
    return "unknown error";
}

// Keeps the noexcept promise by turning an exception into a result. The error is cleared first, so
// after a success it reads None whatever the caller had in it.
std::optional<BmpImage> readBmp(std::span<const std::uint8_t> file, BmpError* error,
                                std::uint64_t maxConvertedPixels) noexcept {
    if (error) {
        *error = BmpError::None;
    }
    try {
        return readBmpImpl(file, error, maxConvertedPixels);
    } catch (...) {
        return fail(error, BmpError::TooLarge); // the converted copy could not be allocated
    }
}

} // namespace vz
