/*
 * Turns the raw headers of a PE file into a PeImage and answers address questions about it.
 * parsePeImage goes through the headers, checks ranges before the reads that rely on them, and
 * stops at the first mistake with a reason. The section ranges it keeps are what fileOffsetOf
 * later uses to turn an RVA into a file position, so such a position is valid only for the bytes
 * the image was parsed from. peChecksum stands apart: it needs just the bytes and the place of the
 * checksum field.
 */
#include "tools/vzpack/pe_image.h"

namespace vz::vzpack {
namespace {

constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kSymbolSize = 18;
constexpr std::size_t kMaxSections = 96; // the loader's own limit
constexpr std::uint32_t kMaxDirectories = 16;

// Zero has to be refused by hand, because 0 & (0 - 1) is 0 and would pass the bit test. 512 passes
// (0x200 & 0x1FF is 0); 768 does not (0x300 & 0x2FF is 0x200).
bool isPowerOfTwo(std::uint32_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

// "/123": offset 123 of the COFF string table, which follows the symbol table.
std::string longSectionName(ByteView file, const PeImage& image, const std::string& shortName) {
    // The limit of 8 characters leaves at most seven digits after the slash, so std::stoull below
    // can neither overflow nor throw.
    if (shortName.size() < 2 || shortName[0] != '/' || image.symbolTableOffset == 0 ||
        shortName.find_first_not_of("0123456789", 1) != std::string::npos || shortName.size() > 8) {
        return shortName;
    }
    // With the symbols at 1000 and 10 of them, the table starts at 1000 + 10 * 18 = 1180 and "/4"
    // names the text at 1184. Both fields come unchecked from the header, hence the 64-bit sum.
    const std::uint64_t table = image.symbolTableOffset + std::uint64_t{image.symbolCount} * kSymbolSize;
    const std::uint64_t at = table + std::stoull(shortName.substr(1));
    std::string name;
    // An offset past the end of the file reads nothing, and the short name is kept.
    for (std::uint64_t i = at; i < file.size() && file[i] != 0 && name.size() < 256; ++i) {
        name.push_back(static_cast<char>(file[i]));
    }
    return name.empty() ? shortName : name;
}

} // namespace

const PeSection* PeImage::sectionAt(std::uint32_t rva) const {
    for (const PeSection& s : sections) {
        const std::uint32_t span = s.virtualSize != 0 ? s.virtualSize : s.rawSize;
        // The first test keeps the subtraction from wrapping; comparing the difference avoids
        // virtualAddress + span, which could overflow 32 bits.
        if (rva >= s.virtualAddress && rva - s.virtualAddress < span) {
            return &s;
        }
    }
    return nullptr;
}

std::optional<std::uint64_t> PeImage::fileOffsetOf(std::uint32_t rva, std::uint32_t size) const {
    const PeSection* s = sectionAt(rva);
    // A section can be larger in memory than in the file. With virtualSize 0x2000 and rawSize
    // 0x1000, sectionAt finds an address 0x1800 into it, but no file bytes stand behind it.
    if (s == nullptr || !fits(s->rawSize, rva - s->virtualAddress, size)) {
        return std::nullopt;
    }
    return std::uint64_t{s->rawOffset} + (rva - s->virtualAddress);
}

std::optional<PeImage> parsePeImage(ByteView file, std::string& error) {
    auto fail = [&](std::string why) -> std::optional<PeImage> {
        error = std::move(why);
        return std::nullopt;
    };
    // 64 bytes are the whole DOS header, so the read at 0x3C just below cannot fail.
    if (file.size() < 64 || file[0] != 'M' || file[1] != 'Z') {
        return fail("it is not a Windows executable (no MZ header)");
    }
    const std::uint32_t peOffset = *readU32(file, 0x3C);
    // 24 bytes cover the signature (4) and the COFF header (20), which the unchecked reads from
    // coffOffset rely on.
    if (!fits(file.size(), peOffset, 24) || file[peOffset] != 'P' || file[peOffset + 1] != 'E' ||
        file[peOffset + 2] != 0 || file[peOffset + 3] != 0) {
        return fail("it is not a Windows executable (no PE header)");
    }
    PeImage image;
    image.coffOffset = peOffset + 4;
    const std::uint16_t sectionCount = *readU16(file, image.coffOffset + 2);
    image.symbolTableOffset = *readU32(file, image.coffOffset + 8);
    image.symbolCount = *readU32(file, image.coffOffset + 12);
    const std::uint16_t optionalSize = *readU16(file, image.coffOffset + 16);
    image.optionalOffset = image.coffOffset + 20;
    if (sectionCount == 0 || sectionCount > kMaxSections) {
        return fail("its header lists " + std::to_string(sectionCount) + " sections");
    }
    if (!fits(file.size(), image.optionalOffset, optionalSize)) {
        return fail("its optional header is cut short");
    }
    const ByteView optional = file.subspan(image.optionalOffset, optionalSize);
    const auto magic = readU16(optional, 0);
    if (!magic || (*magic != kMagicPe32 && *magic != kMagicPe32Plus)) {
        return fail("its optional header is neither PE32 nor PE32+");
    }
    image.pe32Plus = *magic == kMagicPe32Plus;
    const std::size_t countOffset = image.pe32Plus ? 108 : 92;
    const auto directoryCount = readU32(optional, countOffset);
    // Passing this also proves the optional header has at least 96 bytes, so the fixed fields read
    // next, the last ending at 68, are there. A PE32+ header with 16 directories needs 108 + 4 +
    // 16 * 8 = 240 bytes.
    if (!directoryCount || *directoryCount > kMaxDirectories ||
        !fits(optionalSize, countOffset + 4, std::uint64_t{*directoryCount} * 8)) {
        return fail("its data directories do not fit its optional header");
    }
    image.sectionAlignment = *readU32(optional, 32);
    image.fileAlignment = *readU32(optional, 36);
    image.sizeOfHeaders = *readU32(optional, 60);
    image.checksum = *readU32(optional, 64);
    if (!isPowerOfTwo(image.fileAlignment) || !isPowerOfTwo(image.sectionAlignment) ||
        image.fileAlignment < 512 || image.fileAlignment > 65536 ||
        image.sectionAlignment < image.fileAlignment) {
        return fail("its alignments are not those of an ordinary image");
    }
    image.directoriesOffset = image.optionalOffset + countOffset + 4;
    for (std::uint32_t i = 0; i < *directoryCount; ++i) {
        image.directories.push_back(
            {*readU32(file, image.directoryOffset(i)), *readU32(file, image.directoryOffset(i) + 4)});
    }
    // The section table starts where the declared optional header ends, not after the last
    // directory.
    const std::size_t tableOffset = image.optionalOffset + optionalSize;
    if (!fits(file.size(), tableOffset, std::uint64_t{sectionCount} * kSectionHeaderSize)) {
        return fail("its section table is cut short");
    }
    for (std::size_t i = 0; i < sectionCount; ++i) {
        const std::size_t at = tableOffset + kSectionHeaderSize * i;
        PeSection s;
        for (std::size_t c = 0; c < 8 && file[at + c] != 0; ++c) {
            s.name.push_back(static_cast<char>(file[at + c]));
        }
        s.name = longSectionName(file, image, s.name);
        s.virtualSize = *readU32(file, at + 8);
        s.virtualAddress = *readU32(file, at + 12);
        s.rawSize = *readU32(file, at + 16);
        s.rawOffset = *readU32(file, at + 20);
        s.headerOffset = at;
        // A section without file data may carry a meaningless raw offset, so it is not checked.
        if (s.rawSize != 0 && !fits(file.size(), s.rawOffset, s.rawSize)) {
            return fail("its section " + s.name + " lies outside the file");
        }
        image.sections.push_back(std::move(s));
    }
    return image;
}

std::uint32_t peChecksum(ByteView file, std::size_t checksumOffset) {
    // The checksum field counts as zero.
    auto byteAt = [&](std::size_t i) -> std::uint32_t {
        if (i >= file.size() || (i >= checksumOffset && i - checksumOffset < 4)) {
            return 0;
        }
        return file[i];
    };
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < file.size(); i += 2) {
        const std::uint32_t word = byteAt(i) | (byteAt(i + 1) << 8);
        sum += word;
        // The carry goes back into the low 16 bits: 0xFFFF + 2 = 0x10001 becomes 1 + 1 = 2.
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    // The length is added after the folding, so the result can exceed 16 bits.
    return static_cast<std::uint32_t>(sum + file.size());
}

} // namespace vz::vzpack
