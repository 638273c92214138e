// The headers of a PE image (EXE or DLL, 32 or 64 bits) as the packer reads and rewrites them:
// section table, data directories, alignments, sizes and the checksum. Nothing in the file is
// trusted: every header and range is checked against the bytes that are there.
#pragma once

#include "tools/vzpack/le_bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vz::vzpack {

struct PeSection {
    std::string name; // a long name ("/4" in the header) is read from the string table
    std::uint32_t virtualSize = 0;
    std::uint32_t virtualAddress = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t rawOffset = 0;
    std::size_t headerOffset = 0; // file offset of its 40-byte entry in the section table
};

struct PeDirectory {
    std::uint32_t rva = 0;
    std::uint32_t size = 0;
};

// Indices of the data directories the packer looks at.
inline constexpr std::size_t kDirResources = 2;
inline constexpr std::size_t kDirSecurity = 4; // Authenticode signatures: a file offset, not an RVA
inline constexpr std::size_t kDirBaseRelocations = 5;

struct PeImage {
    bool pe32Plus = false;
    std::size_t coffOffset = 0;     // the COFF file header, right after "PE\0\0"
    std::size_t optionalOffset = 0; // the optional header
    std::size_t directoriesOffset = 0;
    std::uint32_t sectionAlignment = 0;
    std::uint32_t fileAlignment = 0;
    std::uint32_t sizeOfHeaders = 0;
    std::uint32_t checksum = 0;
    std::uint32_t symbolTableOffset = 0; // COFF symbols of an unstripped image, or 0
    std::uint32_t symbolCount = 0;
    std::vector<PeDirectory> directories;
    std::vector<PeSection> sections;

    std::size_t checksumOffset() const { return optionalOffset + 64; }
    std::size_t sizeOfImageOffset() const { return optionalOffset + 56; }
    std::size_t initializedDataOffset() const { return optionalOffset + 8; }
    std::size_t directoryOffset(std::size_t index) const { return directoriesOffset + 8 * index; }
    std::size_t symbolTablePointerOffset() const { return coffOffset + 8; }

    // The section whose address range holds the RVA, or nullptr.
    const PeSection* sectionAt(std::uint32_t rva) const;
    // The file offset of `size` bytes at the RVA when they all lie in one section's file data.
    std::optional<std::uint64_t> fileOffsetOf(std::uint32_t rva, std::uint32_t size) const;
};

// nullopt with `error` saying why the bytes are no PE image this packer can read.
std::optional<PeImage> parsePeImage(ByteView file, std::string& error);

// The PE checksum (as the system's image helper computes it) of the whole file, skipping the
// checksum field at `checksumOffset`.
std::uint32_t peChecksum(ByteView file, std::size_t checksumOffset);

} // namespace vz::vzpack
