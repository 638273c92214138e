/*
 * Takes a Windows icon file apart into images and puts images together again, as a file or as the
 * group resource of a program. parseIconFile checks the header, then the directory, then the data
 * of each image, and compares what the directory lists with what the image's own header says. Its
 * errors are phrases without a subject, such as "holds no images", for the caller to put a name
 * before. The two writers share the header and the first 12 bytes of an entry, and check nothing
 * themselves.
 */
#include "tools/vzpack/icon_file.h"

#include <array>
#include <cstring>

namespace vz::vzpack {
namespace {

constexpr std::size_t kHeaderSize = 6;      // ICONDIR: reserved, type, count
constexpr std::size_t kEntrySize = 16;      // ICONDIRENTRY
// Both entries begin with the same 12 bytes; a 2-byte id follows here, a 4-byte offset in the
// file.
constexpr std::size_t kGroupEntrySize = 14; // GRPICONDIRENTRY: the file entry with a 16-bit id
// A directory byte cannot hold 256, so it lists that side as 0.
constexpr std::uint32_t kMaxSide = 256;
constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG stores numbers with the high byte first, unlike the icon file around it: 00 00 01 00 is 256.
// The caller must make sure that four bytes are there.
std::uint32_t readBigEndian32(ByteView bytes, std::size_t offset) {
    return (static_cast<std::uint32_t>(bytes[offset]) << 24) |
           (static_cast<std::uint32_t>(bytes[offset + 1]) << 16) |
           (static_cast<std::uint32_t>(bytes[offset + 2]) << 8) | bytes[offset + 3];
}

// What an image says of itself, to be held against its directory entry.
struct ImageFacts {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
};

std::string sizeText(std::uint32_t w, std::uint32_t h) {
    return std::to_string(w) + " x " + std::to_string(h);
}

// A PNG image: its signature and the size in its IHDR chunk.
bool readPng(ByteView data, ImageFacts& facts, std::string& error) {
    // signature, chunk length, "IHDR", width, height, bit depth, colour type, three more bytes
    if (data.size() < 8 + 8 + 13 || std::memcmp(data.data() + 12, "IHDR", 4) != 0) {
        error = "a PNG image without its IHDR header";
        return false;
    }
    // The length check above, 29 bytes, covers both reads. A size of zero or one too large passes
    // here and is refused by parseIconFile.
    facts.width = readBigEndian32(data, 16);
    facts.height = readBigEndian32(data, 20);
    // Windows draws PNG icon images as 32-bit ones.
    facts.planes = 1;
    facts.bitCount = 32;
    return true;
}

// A DIB as icons store it: BITMAPINFOHEADER (or a later version), palette, colour bits, then the
// one-bit mask; the header's height counts both bitmaps.
bool readDib(ByteView data, ImageFacts& facts, std::string& error) {
    const auto headerSize = readU32(data, 0);
    if (!headerSize || *headerSize < 40 || *headerSize > data.size()) {
        error = "neither a PNG image nor a bitmap";
        return false;
    }
    // A header of at least 40 bytes that fits in the data covers the fixed fields up to byte 35,
    // so these reads need no test of their own.
    const auto width = static_cast<std::int32_t>(*readU32(data, 4));
    // Read as signed because a bitmap stored top row first has a negative height, which is refused
    // here.
    const auto doubleHeight = static_cast<std::int32_t>(*readU32(data, 8));
    const std::uint16_t planes = *readU16(data, 12);
    const std::uint16_t bitCount = *readU16(data, 14);
    const std::uint32_t compression = *readU32(data, 16);
    const std::uint32_t colorsUsed = *readU32(data, 32);
    if (width <= 0 || doubleHeight <= 0 || doubleHeight % 2 != 0) {
        error = "a bitmap of " + std::to_string(width) + " x " + std::to_string(doubleHeight) +
                " (an icon bitmap's height counts its colour and mask bitmaps, so it is even)";
        return false;
    }
    facts.width = static_cast<std::uint32_t>(width);
    // A listed height of 64 means 32 rows of colour and 32 rows of mask.
    facts.height = static_cast<std::uint32_t>(doubleHeight) / 2;
    if (facts.width > kMaxSide || facts.height > kMaxSide) {
        return true; // the caller reports the size
    }
    if (planes != 1) {
        error = "a bitmap with " + std::to_string(planes) + " planes (icons have 1)";
        return false;
    }
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
        bitCount != 32) {
        error = "a bitmap of " + std::to_string(bitCount) + " bits a pixel";
        return false;
    }
    if (compression != 0) {
        error = "a compressed bitmap (icon bitmaps are uncompressed)";
        return false;
    }
    // Up to 8 bits a pixel, a count of 0 stands for the full palette: 256 entries, or 1024 bytes,
    // at 8 bits. Above that a colour table is optional, and its entries count towards the size
    // just as given.
    std::uint64_t paletteEntries = colorsUsed;
    if (bitCount <= 8) {
        const std::uint32_t most = 1u << bitCount;
        if (colorsUsed > most) {
            error = "a bitmap whose palette of " + std::to_string(colorsUsed) + " colours exceeds its " +
                    std::to_string(bitCount) + " bits";
            return false;
        }
        paletteEntries = colorsUsed != 0 ? colorsUsed : most;
    } else if (colorsUsed > 256) {
        error = "a bitmap with a colour table of " + std::to_string(colorsUsed) + " entries";
        return false;
    }
    // Rows are padded to whole groups of 4 bytes. A 32 x 32 image at 4 bits has colour rows of 16
    // bytes and mask rows of 4; with a 40-byte header and 16 colours it needs 40 + 64 + 20 * 32 =
    // 744 bytes. Extra bytes beyond that are accepted.
    const std::uint64_t colorRow = (static_cast<std::uint64_t>(facts.width) * bitCount + 31) / 32 * 4;
    const std::uint64_t maskRow = (static_cast<std::uint64_t>(facts.width) + 31) / 32 * 4;
    const std::uint64_t needed = *headerSize + paletteEntries * 4 + (colorRow + maskRow) * facts.height;
    if (needed > data.size()) {
        error = "a bitmap cut short (" + std::to_string(data.size()) + " bytes where its header needs " +
                std::to_string(needed) + ")";
        return false;
    }
    facts.planes = planes;
    facts.bitCount = bitCount;
    return true;
}

} // namespace

// Stops at the first thing wrong, so a result means that the whole file passed; images read before
// a bad one are dropped.
std::optional<std::vector<IconImage>> parseIconFile(ByteView bytes, std::string& error) {
    if (bytes.size() > kMaxIconFileSize) {
        error = "is too large (" + std::to_string(bytes.size()) + " bytes; an icon file may have at most " +
                std::to_string(kMaxIconFileSize) + ")";
        return std::nullopt;
    }
    if (bytes.size() < kHeaderSize) {
        error = "is not an icon file (too short for the icon header)";
        return std::nullopt;
    }
    const std::uint16_t reserved = *readU16(bytes, 0);
    const std::uint16_t type = *readU16(bytes, 2);
    const std::uint16_t count = *readU16(bytes, 4);
    // Cursor files share this header apart from the type, so they get a message of their own.
    if (reserved == 0 && type == 2) {
        error = "is a cursor file, not an icon file";
        return std::nullopt;
    }
    if (reserved != 0 || type != 1) {
        error = "is not an icon file (it does not start with an icon header)";
        return std::nullopt;
    }
    if (count == 0) {
        error = "holds no images";
        return std::nullopt;
    }
    if (count > kMaxIconImages) {
        error = "has too many images (" + std::to_string(count) + "; at most " +
                std::to_string(kMaxIconImages) + ")";
        return std::nullopt;
    }
    // Three images put the end of the directory at 6 + 3 * 16 = 54. The reads of entries below
    // rely on this check.
    const std::size_t directoryEnd = kHeaderSize + kEntrySize * count;
    if (directoryEnd > bytes.size()) {
        error = "is cut short (its directory of " + std::to_string(count) + " images needs " +
                std::to_string(directoryEnd) + " bytes, the file has " + std::to_string(bytes.size()) + ")";
        return std::nullopt;
    }
    std::vector<IconImage> images;
    images.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = kHeaderSize + kEntrySize * i;
        const std::string which = "image " + std::to_string(i + 1) + ": ";
        IconImage image;
        // Byte 3 of the entry is reserved and passed over; the writer puts 0 there.
        image.width = bytes[entry];
        image.height = bytes[entry + 1];
        image.colorCount = bytes[entry + 2];
        image.planes = *readU16(bytes, entry + 4);
        image.bitCount = *readU16(bytes, entry + 6);
        const std::uint32_t size = *readU32(bytes, entry + 8);
        const std::uint32_t offset = *readU32(bytes, entry + 12);
        // Ensures that the subspan below lies within the file, and that the data is not empty.
        if (size == 0 || !fits(bytes.size(), offset, size)) {
            error = which + "its data (" + std::to_string(size) + " bytes at offset " +
                    std::to_string(offset) + ") lies outside the file of " + std::to_string(bytes.size()) +
                    " bytes";
            return std::nullopt;
        }
        // Images may stand in any order and with gaps between them, as long as they start after
        // the directory.
        if (offset < directoryEnd) {
            error = which + "its data overlaps the icon directory";
            return std::nullopt;
        }
        const ByteView data = bytes.subspan(offset, size);
        ImageFacts facts;
        std::string why;
        // The data itself decides the format, since the directory entry has no field for it.
        const bool isPng = data.size() >= kPngSignature.size() &&
                           std::memcmp(data.data(), kPngSignature.data(), kPngSignature.size()) == 0;
        if (!(isPng ? readPng(data, facts, why) : readDib(data, facts, why))) {
            error = which + "is " + why;
            return std::nullopt;
        }
        if (facts.width == 0 || facts.height == 0 || facts.width > kMaxSide || facts.height > kMaxSide) {
            error = which + "is " + sizeText(facts.width, facts.height) +
                    " pixels; icon images are 1 x 1 to " + sizeText(kMaxSide, kMaxSide);
            return std::nullopt;
        }
        // The bytes stay as they are in `image`, where 0 still means 256; only the comparison uses
        // the real size.
        const std::uint32_t listedWidth = image.width == 0 ? kMaxSide : image.width;
        const std::uint32_t listedHeight = image.height == 0 ? kMaxSide : image.height;
        if (listedWidth != facts.width || listedHeight != facts.height) {
            error = which + "the directory says " + sizeText(listedWidth, listedHeight) +
                    " but the image is " + sizeText(facts.width, facts.height);
            return std::nullopt;
        }
        // Filled in from the image only when the directory leaves both at 0. If one of them is
        // set, both stay as listed.
        if (image.planes == 0 && image.bitCount == 0) {
            image.planes = facts.planes;
            image.bitCount = facts.bitCount;
        }
        // A copy, so the images do not depend on `bytes` after the return.
        image.data.assign(data.begin(), data.end());
        images.push_back(std::move(image));
    }
    return images;
}

namespace {

// The header of an icon file or an icon group: reserved, type 1 (icon), the image count.
ByteBuffer iconHeader(const std::vector<IconImage>& images) {
    ByteBuffer out;
    putU16(out, 0);
    putU16(out, 1);
    putU16(out, static_cast<std::uint16_t>(images.size()));
    return out;
}

// What a file entry and a group entry share: the image's size, colours, planes, bit count and
// byte count. The file entry goes on with the image's offset, the group entry with its id.
void putEntryFacts(ByteBuffer& out, const IconImage& image) {
    out.push_back(image.width);
    out.push_back(image.height);
    out.push_back(image.colorCount);
    out.push_back(0);
    putU16(out, image.planes);
    putU16(out, image.bitCount);
    putU32(out, static_cast<std::uint32_t>(image.data.size()));
}

} // namespace

// ids[i] names images[i], so there must be at least as many ids as images. Two images give 6 + 2 *
// 14 = 34 bytes.
ByteBuffer iconGroupResource(const std::vector<IconImage>& images, const std::vector<std::uint16_t>& ids) {
    ByteBuffer out = iconHeader(images);
    for (std::size_t i = 0; i < images.size(); ++i) {
        putEntryFacts(out, images[i]);
        putU16(out, ids[i]);
    }
    return out;
}

// Reads back the ids that iconGroupResource wrote. A group that is too short for its count, or not
// of type 1, gives nothing; a count of 0 gives an empty list.
std::optional<std::vector<std::uint16_t>> iconGroupIds(ByteView group) {
    const auto type = readU16(group, 2);
    const auto count = readU16(group, 4);
    if (!type || !count || *type != 1 ||
        !fits(group.size(), kHeaderSize, std::uint64_t{*count} * kGroupEntrySize)) {
        return std::nullopt;
    }
    std::vector<std::uint16_t> ids;
    for (std::size_t i = 0; i < *count; ++i) {
        // The id follows the 12 shared bytes: for the second image it is at 6 + 14 + 12 = 32.
        ids.push_back(*readU16(group, kHeaderSize + kGroupEntrySize * i + 12));
    }
    return ids;
}

ByteBuffer iconFileBytes(const std::vector<IconImage>& images) {
    ByteBuffer out = iconHeader(images);
    // The first image starts right after the directory. With two images of 744 and 300 bytes the
    // offsets are 38 and 782.
    std::uint32_t offset = static_cast<std::uint32_t>(kHeaderSize + kEntrySize * images.size());
    for (const IconImage& image : images) {
        putEntryFacts(out, image);
        putU32(out, offset);
        offset += static_cast<std::uint32_t>(image.data.size());
    }
    // The data must follow in the order of the entries, because the offsets above were added up in
    // that order.
    for (const IconImage& image : images) {
        out.insert(out.end(), image.data.begin(), image.data.end());
    }
    return out;
}

} // namespace vz::vzpack
