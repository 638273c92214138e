// Small PE images built in memory for the packer's resource tests: headers, a code section, the
// resource section, base relocations and, like a development build, a debug section with a long
// name and a COFF symbol table after them. Every section is filled with its own byte pattern so
// a test sees whether it moved intact. Also small icon files.
#pragma once

#include "tools/vzpack/le_bytes.h"
#include "tools/vzpack/resource_tree.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vz::vzpack::test {

inline constexpr std::uint32_t kFileAlignment = 0x200;
inline constexpr std::uint32_t kSectionAlignment = 0x1000;

struct PeOptions {
    bool pe32Plus = true;
    bool debugSection = true; // "/4" = ".debug_info" and a symbol table at the end of the file
    bool checksum = true;
    bool signature = false; // a security directory entry, as a signed file has
    bool resourcesAtSectionStart = true;
    std::string sectionAfterResources; // an extra section of this name between .rsrc and .reloc
    bool debugDirectoryInRelocations = false;
    std::vector<Resource> resources;
};

inline std::uint32_t align(std::uint32_t v, std::uint32_t a) {
    return (v + a - 1) / a * a;
}

// The checksum as the image helper defines it, written here separately from the packer's.
inline std::uint32_t fixtureChecksum(const ByteBuffer& file, std::size_t at) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < file.size(); i += 2) {
        std::uint32_t lo = i < file.size() ? file[i] : 0;
        std::uint32_t hi = i + 1 < file.size() ? file[i + 1] : 0;
        if (i >= at && i < at + 4) {
            lo = hi = 0;
        }
        sum += lo | (hi << 8);
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return (sum & 0xFFFF) + static_cast<std::uint32_t>(file.size());
}

struct SectionSpec {
    std::string name;
    ByteBuffer data;
    std::uint32_t virtualSize = 0;
};

inline ByteBuffer pattern(std::size_t size, std::uint8_t seed) {
    ByteBuffer b(size);
    for (std::size_t i = 0; i < size; ++i) {
        b[i] = static_cast<std::uint8_t>(seed + i * 7);
    }
    return b;
}

// Default resources: icon group 107 with two images, a second group 200 sharing image 2, a
// dialog, a named type "BIN" and a version resource, all US English.
inline std::vector<Resource> defaultResources() {
    const std::uint16_t en = 0x0409;
    auto group = [](std::vector<std::uint16_t> ids) {
        ByteBuffer g;
        putU16(g, 0);
        putU16(g, 1);
        putU16(g, static_cast<std::uint16_t>(ids.size()));
        for (const auto id : ids) {
            g.insert(g.end(), {16, 16, 0, 0});
            putU16(g, 1);
            putU16(g, 32);
            putU32(g, 100);
            putU16(g, id);
        }
        return g;
    };
    ResourceKey bin;
    bin.named = true;
    bin.name = u"BIN";
    return {
        {ResourceKey::of(kTypeIcon), ResourceKey::of(1), en, 0, pattern(100, 0x11)},
        {ResourceKey::of(kTypeIcon), ResourceKey::of(2), en, 0, pattern(100, 0x22)},
        {ResourceKey::of(kTypeIcon), ResourceKey::of(3), en, 0, pattern(100, 0x33)},
        {ResourceKey::of(kTypeGroupIcon), ResourceKey::of(107), en, 0, group({1, 2})},
        {ResourceKey::of(kTypeGroupIcon), ResourceKey::of(200), en, 0, group({2, 3})},
        {ResourceKey::of(5), ResourceKey::of(150), en, 0, pattern(64, 0x55)},
        {bin, ResourceKey::of(135), en, 0, pattern(3000, 0x66)},
        {ResourceKey::of(kTypeManifest), ResourceKey::of(1), en, 0, pattern(300, 0x88)},
        {ResourceKey::of(kTypeVersion), ResourceKey::of(1), en, 0, pattern(92, 0x77)},
    };
}

inline ByteBuffer makePe(const PeOptions& o) {
    std::vector<SectionSpec> sections;
    sections.push_back({".text", pattern(0x300, 0xC3)});
    ByteBuffer rsrc;
    if (!o.resourcesAtSectionStart) {
        rsrc = pattern(0x40, 0x01); // other data ahead of the resource directory
    }
    const std::size_t treeOffset = rsrc.size();
    const std::uint32_t rsrcVa = 0x1000 + align(0x300, kSectionAlignment);
    const ByteBuffer tree =
        buildResourceSection(o.resources, rsrcVa + static_cast<std::uint32_t>(treeOffset));
    rsrc.insert(rsrc.end(), tree.begin(), tree.end());
    sections.push_back({".rsrc", rsrc});
    if (!o.sectionAfterResources.empty()) {
        sections.push_back({o.sectionAfterResources, pattern(0x80, 0x44)});
    }
    sections.push_back({".reloc", pattern(0x30, 0x99)});
    if (o.debugSection) {
        sections.push_back({"/4", pattern(0x450, 0xDB)});
    }

    const std::size_t peOffset = 0x40;
    const std::size_t optionalSize = o.pe32Plus ? 240 : 224;
    const std::size_t tableOffset = peOffset + 24 + optionalSize;
    const std::uint32_t headers =
        align(static_cast<std::uint32_t>(tableOffset + 40 * sections.size()), kFileAlignment);
    ByteBuffer file(headers, 0);
    file[0] = 'M';
    file[1] = 'Z';
    patchU32(file, 0x3C, static_cast<std::uint32_t>(peOffset));
    file[peOffset] = 'P';
    file[peOffset + 1] = 'E';
    const std::size_t coff = peOffset + 4;
    patchU16(file, coff, o.pe32Plus ? 0x8664 : 0x14C);
    patchU16(file, coff + 2, static_cast<std::uint16_t>(sections.size()));
    patchU16(file, coff + 16, static_cast<std::uint16_t>(optionalSize));
    patchU16(file, coff + 18, 0x22);
    const std::size_t opt = coff + 20;
    patchU16(file, opt, o.pe32Plus ? 0x20B : 0x10B);
    patchU32(file, opt + 32, kSectionAlignment);
    patchU32(file, opt + 36, kFileAlignment);
    patchU32(file, opt + 60, headers);
    const std::size_t dirCountAt = opt + (o.pe32Plus ? 108 : 92);
    patchU32(file, dirCountAt, 16);
    const std::size_t dirs = dirCountAt + 4;

    std::uint32_t va = 0x1000;
    std::uint32_t initialized = 0;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const SectionSpec& s = sections[i];
        const std::size_t h = tableOffset + 40 * i;
        for (std::size_t c = 0; c < s.name.size() && c < 8; ++c) {
            file[h + c] = static_cast<std::uint8_t>(s.name[c]);
        }
        const std::uint32_t raw = align(static_cast<std::uint32_t>(s.data.size()), kFileAlignment);
        patchU32(file, h + 8, static_cast<std::uint32_t>(s.data.size()));
        patchU32(file, h + 12, va);
        patchU32(file, h + 16, raw);
        patchU32(file, h + 20, static_cast<std::uint32_t>(file.size()));
        if (s.name == ".rsrc") {
            patchU32(file, dirs + 8 * kDirResources, va + static_cast<std::uint32_t>(treeOffset));
            patchU32(file, dirs + 8 * kDirResources + 4, static_cast<std::uint32_t>(tree.size()));
        } else if (s.name == ".reloc") {
            patchU32(file, dirs + 8 * kDirBaseRelocations, va);
            patchU32(file, dirs + 8 * kDirBaseRelocations + 4, static_cast<std::uint32_t>(s.data.size()));
            if (o.debugDirectoryInRelocations) {
                patchU32(file, dirs + 8 * 6, va + 0x10);
                patchU32(file, dirs + 8 * 6 + 4, 0x1C);
            }
        }
        if (s.name != ".text") {
            initialized += raw;
        }
        file.insert(file.end(), s.data.begin(), s.data.end());
        file.resize(file.size() + (raw - s.data.size()), 0);
        va += align(static_cast<std::uint32_t>(s.data.size()), kSectionAlignment);
    }
    patchU32(file, opt + 8, initialized);
    patchU32(file, opt + 56, va);
    if (o.debugSection) {
        // One empty symbol, then the string table: its size, then ".debug_info".
        patchU32(file, coff + 8, static_cast<std::uint32_t>(file.size()));
        patchU32(file, coff + 12, 1);
        file.resize(file.size() + 18, 0);
        const std::string names = ".debug_info";
        putU32(file, static_cast<std::uint32_t>(4 + names.size() + 1));
        file.insert(file.end(), names.begin(), names.end());
        file.push_back(0);
    }
    if (o.signature) {
        patchU32(file, dirs + 8 * kDirSecurity, static_cast<std::uint32_t>(file.size()));
        patchU32(file, dirs + 8 * kDirSecurity + 4, 16);
        file.resize(file.size() + 16, 0);
    }
    if (o.checksum) {
        patchU32(file, opt + 64, fixtureChecksum(file, opt + 64));
    }
    return file;
}

// A 32-bit DIB icon image of one colour (BGRA order in the file).
inline ByteBuffer dibImage(std::uint32_t size, std::uint8_t seed) {
    ByteBuffer d;
    putU32(d, 40);
    putU32(d, size);
    putU32(d, size * 2);
    putU16(d, 1);
    putU16(d, 32);
    for (int i = 0; i < 6; ++i) {
        putU32(d, 0);
    }
    for (std::uint32_t i = 0; i < size * size; ++i) {
        d.insert(d.end(),
                 {seed, static_cast<std::uint8_t>(seed + 1), static_cast<std::uint8_t>(seed + 2), 255});
    }
    d.resize(d.size() + (size + 31) / 32 * 4 * size, 0);
    return d;
}

// The start of a PNG file: signature and IHDR (the parser reads no further).
inline ByteBuffer pngImage(std::uint32_t width, std::uint32_t height, std::size_t extra = 40) {
    ByteBuffer d = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (const std::uint32_t v : {width, height}) {
        d.insert(d.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                           static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
    }
    d.insert(d.end(), {8, 6, 0, 0, 0});
    d.resize(d.size() + extra, 0xAB);
    return d;
}

struct IcoEntry {
    std::uint8_t width;
    std::uint8_t height;
    std::uint16_t planes;
    std::uint16_t bitCount;
    ByteBuffer data;
};

inline ByteBuffer icoFile(const std::vector<IcoEntry>& entries, std::uint16_t type = 1) {
    ByteBuffer f;
    putU16(f, 0);
    putU16(f, type);
    putU16(f, static_cast<std::uint16_t>(entries.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (const IcoEntry& e : entries) {
        f.insert(f.end(), {e.width, e.height, 0, 0});
        putU16(f, e.planes);
        putU16(f, e.bitCount);
        putU32(f, static_cast<std::uint32_t>(e.data.size()));
        putU32(f, offset);
        offset += static_cast<std::uint32_t>(e.data.size());
    }
    for (const IcoEntry& e : entries) {
        f.insert(f.end(), e.data.begin(), e.data.end());
    }
    return f;
}

// Three images: 16 and 32 pixel bitmaps and a 256 pixel PNG (written as 0 x 0 in the directory).
inline ByteBuffer threeImageIcon() {
    return icoFile({{16, 16, 1, 32, dibImage(16, 0x10)},
                    {32, 32, 1, 32, dibImage(32, 0x40)},
                    {0, 0, 1, 32, pngImage(256, 256)}});
}

} // namespace vz::vzpack::test
