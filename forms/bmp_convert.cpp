/*
 * Turns the pixel data of a bitmap file, plain rows or run-length coded, into one form: a 40-byte
 * header followed by 32-bit pixels, bottom row first. blankImage makes the black image, which
 * convertRows or decodeRunLength then fills in place. For 16-bit pixels validMasks has to accept
 * the masks first, because the channel arithmetic relies on them. The fourth byte of each pixel is
 * never written and stays 0.
 */
#include "forms/bmp_convert.h"

namespace vz::bmp {

namespace {

// The pixels start right after the header, as an uncompressed 32-bit image needs no colour table.
constexpr std::size_t kInfoHeaderSize = 40;

void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first, as bitmap headers are stored: 40 becomes 28 00 00 00 in hex.
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The pixel (x, y) of the converted image, y counted from the bottom row.
std::uint8_t* pixelAt(std::vector<std::uint8_t>& image, std::int32_t width, std::int32_t x, std::int32_t y) {
    // No range check here: callers keep x below width and y below height. Rows of 4-byte pixels
    // need no padding, so with width 5, pixel (2, 1) has index 7 and starts 28 bytes after the
    // header.
    const std::size_t index =
        static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    return image.data() + kInfoHeaderSize + index * 4;
}

void setIndexed(std::uint8_t* pixel, std::uint32_t index, const Palette& palette) {
    if (index >= palette.count) {
        return; // stays black
    }
    // Entries may be wider than three bytes; entrySize is the step between them and only the first
    // three bytes are copied.
    const std::uint8_t* entry = palette.bytes.data() + static_cast<std::size_t>(index) * palette.entrySize;
    pixel[0] = entry[0];
    pixel[1] = entry[1];
    pixel[2] = entry[2];
}

// One channel of a masked pixel widened to 8 bits: 0 stays 0, the largest value becomes 255.
std::uint8_t channel(std::uint32_t value, std::uint32_t mask) {
    unsigned shift = 0;
    // Ends only for a mask with a bit set; validMasks refuses zero.
    while (((mask >> shift) & 1u) == 0) {
        ++shift;
    }
    const std::uint32_t largest = mask >> shift;
    const std::uint32_t part = (value & mask) >> shift;
    // Adding half of the divisor rounds to nearest: with mask 0x7C00 the largest value is 31, and
    // a part of 16 gives (4080 + 15) / 31 = 132.
    return static_cast<std::uint8_t>((part * 255u + largest / 2) / largest);
}

} // namespace

bool validMasks(const ChannelMasks& masks, unsigned bits) noexcept {
    // The 64-bit type keeps the shift defined for 32 bits too. For 16 bits the limit is 0xFFFF, so
    // a mask reaching above the pixel is refused.
    const std::uint64_t depth = (std::uint64_t{1} << bits) - 1;
    for (const std::uint32_t mask : {masks.red, masks.green, masks.blue}) {
        if (mask == 0 || mask > depth) {
            return false;
        }
        const std::uint32_t low = mask & (~mask + 1); // its lowest set bit
        // One run of bits: adding the lowest bit carries through the whole run.
        if (((mask + low) & mask) != 0) {
            return false;
        }
    }
    return (masks.red & masks.green) == 0 && (masks.red & masks.blue) == 0 && (masks.green & masks.blue) == 0;
}

std::vector<std::uint8_t> blankImage(std::int32_t width, std::int32_t height) {
    // The size is not checked for overflow or sign here, so the dimensions must be positive and
    // limited beforehand.
    const std::size_t pixelBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    std::vector<std::uint8_t> image(kInfoHeaderSize + pixelBytes, 0);
    put32(image, 0, kInfoHeaderSize);
    put32(image, 4, static_cast<std::uint32_t>(width));
    put32(image, 8, static_cast<std::uint32_t>(height)); // positive: bottom-up
    image[12] = 1;                                       // planes
    image[14] = 32;                                      // bits per pixel
    put32(image, 20, static_cast<std::uint32_t>(pixelBytes));
    return image;
}

void convertRows(std::span<const std::uint8_t> rows, std::uint32_t rowBytes, std::int32_t width,
                 std::int32_t height, bool topDown, unsigned bits, const Palette& palette,
                 const ChannelMasks& masks, std::vector<std::uint8_t>& image) {
    for (std::int32_t stored = 0; stored < height; ++stored) {
        const std::uint8_t* row = rows.data() + static_cast<std::size_t>(stored) * rowBytes;
        // The output is always bottom-up, so a top-down source is flipped: with height 3, stored
        // row 0 goes to y = 2.
        const std::int32_t y = topDown ? height - 1 - stored : stored;
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* pixel = pixelAt(image, width, x, y);
            const auto at = static_cast<std::size_t>(x);
            switch (bits) {
            case 1:
                // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
                setIndexed(pixel, (row[at / 8] >> (7 - at % 8)) & 1u, palette);
                break;
            case 4:
                // Even x takes the high half of the byte, odd x the low half.
                setIndexed(pixel, (row[at / 2] >> (at % 2 == 0 ? 4 : 0)) & 0xFu, palette);
                break;
            case 8:
                setIndexed(pixel, row[at], palette);
                break;
            case 16: {
                // The two bytes are joined low byte first.
                const std::uint32_t value = row[at * 2] | (std::uint32_t{row[at * 2 + 1]} << 8);
                pixel[0] = channel(value, masks.blue);
                pixel[1] = channel(value, masks.green);
                pixel[2] = channel(value, masks.red);
                break;
            }
            default: // 24
                pixel[0] = row[at * 3];
                pixel[1] = row[at * 3 + 1];
                pixel[2] = row[at * 3 + 2];
                break;
            }
        }
    }
}

BmpError decodeRunLength(std::span<const std::uint8_t> data, unsigned bits, std::int32_t width,
                         std::int32_t height, const Palette& palette, std::vector<std::uint8_t>& image) {
    // pos never passes data.size(), because each advance follows a check of the bytes left; the
    // unsigned subtractions below therefore cannot wrap.
    std::size_t pos = 0;
    std::int64_t x = 0;
    std::int64_t y = 0; // from the bottom row
    // Tested before a whole run is written, so a run never wraps to the next row or leaves the
    // image.
    const auto room = [&](std::int64_t count) { return y < height && x + count <= width; };
    for (;;) {
        // Success comes only through the end-of-bitmap code; data that stops without it is
        // reported as truncated, with the pixels decoded so far left in the image.
        if (data.size() - pos < 2) {
            return BmpError::RunLengthTruncated;
        }
        const std::uint8_t count = data[pos];
        const std::uint8_t value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            // Encoded: `count` pixels of one index (RLE4: two indices, alternating).
            if (!room(count)) {
                return BmpError::RunPastImage;
            }
            for (unsigned i = 0; i < count; ++i, ++x) {
                // In RLE4 a count of 5 with value 0x12 gives the indices 1, 2, 1, 2, 1.
                const std::uint32_t index = bits == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 0xFu);
                setIndexed(pixelAt(image, width, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)),
                           index, palette);
            }
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            ++y;
            break;
        case 1: // end of bitmap
            return BmpError::None;
        case 2: { // delta: right and up
            if (data.size() - pos < 2) {
                return BmpError::RunLengthTruncated;
            }
            // Pixels jumped over keep the black of the blank image.
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
            // Landing exactly on the edge is allowed, since an end code may follow; room refuses
            // any pixels there.
            if (x > width || y > height) {
                return BmpError::RunPastImage;
            }
            break;
        }
        default: { // absolute: `value` indices, padded to a 16-bit boundary
            // Five RLE4 indices take 3 bytes, padded to 4. The padding must be present too, as pos
            // moves past it.
            const std::size_t bytes = bits == 8 ? value : (value + 1u) / 2;
            const std::size_t padded = bytes + (bytes % 2);
            if (data.size() - pos < padded) {
                return BmpError::RunLengthTruncated;
            }
            if (!room(value)) {
                return BmpError::RunPastImage;
            }
            for (unsigned i = 0; i < value; ++i, ++x) {
                const std::uint8_t byte = data[pos + (bits == 8 ? i : i / 2)];
                const std::uint32_t index = bits == 8 ? byte : (i % 2 == 0 ? byte >> 4 : byte & 0xFu);
                setIndexed(pixelAt(image, width, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)),
                           index, palette);
            }
            pos += padded;
            break;
        }
        }
    }
}

} // namespace vz::bmp
