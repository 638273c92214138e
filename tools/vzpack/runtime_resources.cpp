/*
 * Swaps icon, version and manifest resources in a PE image held in memory and lays the file out
 * anew around the changed section. The existing tree is read into a flat list, edited there and
 * rebuilt as a whole section at the same address. Conditions that would hinder the move are
 * checked before the new file is joined from the bytes before the section, the new section and the
 * bytes after it. The headers are then patched in that copy, using one difference for file offsets
 * and another for memory addresses. The checksum comes last because it covers the patched bytes.
 */
#include "tools/vzpack/runtime_resources.h"

#include "tools/vzpack/pe_image.h"
#include "tools/vzpack/resource_tree.h"

#include <algorithm>
#include <set>

namespace vz::vzpack {
namespace {

// Language is not compared, so the group matches in every language it exists in.
bool isGroup(const Resource& r) {
    return !r.type.named && r.type.id == kTypeGroupIcon && !r.name.named &&
           r.name.id == kApplicationIconGroup;
}

bool isVersion(const Resource& r) {
    return !r.type.named && r.type.id == kTypeVersion && !r.name.named && r.name.id == kVersionResourceId;
}

bool isManifest(const Resource& r) {
    return !r.type.named && r.type.id == kTypeManifest && !r.name.named &&
           r.name.id == kApplicationManifestId;
}

// Named icons are left out because icon groups refer to their images by 16-bit id.
bool isIcon(const Resource& r) {
    return !r.type.named && r.type.id == kTypeIcon && !r.name.named;
}

// The language of the first resource that matches, or the default.
template <typename Match> std::uint16_t languageOf(const std::vector<Resource>& resources, Match match) {
    const auto found = std::find_if(resources.begin(), resources.end(), match);
    return found != resources.end() ? found->language : kDefaultResourceLanguage;
}

// Group 107 and the images only it uses give way to the new images (under fresh ids) and group.
bool replaceIcon(std::vector<Resource>& resources, const std::vector<IconImage>& images) {
    // Has to be read before the erase below, which removes the group it comes from.
    const std::uint16_t language = languageOf(resources, isGroup);
    std::set<std::uint16_t> oldIds;
    std::set<std::uint16_t> keptIds;
    for (const Resource& r : resources) {
        // All groups with this type are visited, named ones too, because an image shared with
        // another group must survive. If group 107 uses 1, 2 and 3 and another group uses 3,
        // images 1 and 2 go and 3 stays.
        if (r.type == ResourceKey::of(kTypeGroupIcon)) {
            if (const auto ids = iconGroupIds(r.data)) {
                (isGroup(r) ? oldIds : keptIds).insert(ids->begin(), ids->end());
            }
        }
    }
    std::erase_if(resources, [&](const Resource& r) {
        return isGroup(r) || (isIcon(r) && oldIds.count(r.name.id) != 0 && keptIds.count(r.name.id) == 0);
    });
    // Collected after the erase, so ids just freed can be given out again: with only 3 still in
    // use, three new images get 1, 2 and 4.
    std::set<std::uint16_t> used;
    for (const Resource& r : resources) {
        if (isIcon(r)) {
            used.insert(r.name.id);
        }
    }
    std::vector<std::uint16_t> ids;
    // The 16-bit counter wraps from 65535 to 0, which ends the loop when the ids run out; 0 itself
    // is not handed out.
    for (std::uint16_t id = 1; ids.size() < images.size() && id != 0; ++id) {
        if (used.count(id) == 0) {
            ids.push_back(id);
        }
    }
    // The old icons are already gone from the list here, so after false the caller must not use
    // it. applyResourceEdits gives up at that point.
    if (ids.size() < images.size()) {
        return false;
    }
    for (std::size_t i = 0; i < images.size(); ++i) {
        resources.push_back(
            Resource{ResourceKey::of(kTypeIcon), ResourceKey::of(ids[i]), language, 0, images[i].data});
    }
    resources.push_back(Resource{ResourceKey::of(kTypeGroupIcon), ResourceKey::of(kApplicationIconGroup),
                                 language, 0, iconGroupResource(images, ids)});
    return true;
}

// Every language of the resource gives way to one, in the language of the first there was.
template <typename Match>
void replaceOne(std::vector<Resource>& resources, Match match, std::uint16_t type, std::uint16_t id,
                const ByteBuffer& data) {
    // Read before the erase, while the old resource is still there. If nothing matches, the erase
    // does nothing and the data is added in the default language.
    const std::uint16_t language = languageOf(resources, match);
    std::erase_if(resources, match);
    resources.push_back(Resource{ResourceKey::of(type), ResourceKey::of(id), language, 0, data});
}

// Sections that nothing addresses but the data directory of base relocations and the debugger.
bool movable(const PeSection& s) {
    // The second test is for a prefix, so it accepts ".debug" and any longer name starting with
    // it.
    return s.name == ".reloc" || s.name.rfind(".debug", 0) == 0;
}

// A virtual size of 0 means the raw size tells how much memory the section takes.
std::uint32_t spanOf(const PeSection& s) {
    return s.virtualSize != 0 ? s.virtualSize : s.rawSize;
}

} // namespace

std::optional<ByteBuffer> applyResourceEdits(ByteView runtime, const ResourceEdits& edits,
                                             std::string& error) {
    auto fail = [&](std::string why) -> std::optional<ByteBuffer> {
        error = std::move(why);
        return std::nullopt;
    };
    const auto image = parsePeImage(runtime, error);
    if (!image) {
        return std::nullopt;
    }
    // The directory count varies between images, so the index is checked before the entry is read.
    if (image->directories.size() > kDirSecurity && image->directories[kDirSecurity].rva != 0) {
        return fail("it is signed already (pack an unsigned runtime, then sign the packed application)");
    }
    if (image->directories.size() <= kDirResources || image->directories[kDirResources].rva == 0) {
        return fail("it has no resources");
    }
    auto resources = readResources(runtime, *image, error);
    if (!resources) {
        return std::nullopt;
    }
    if (edits.icon && !replaceIcon(*resources, *edits.icon)) {
        return fail("it has no icon ids left for the new images");
    }
    if (edits.version) {
        replaceOne(*resources, isVersion, kTypeVersion, kVersionResourceId, *edits.version);
    }
    if (edits.manifest) {
        replaceOne(*resources, isManifest, kTypeManifest, kApplicationManifestId, *edits.manifest);
    }

    // The tree must start exactly where its section does, because the whole section is replaced
    // and the new tables are placed at its first byte.
    const std::uint32_t treeRva = image->directories[kDirResources].rva;
    const PeSection* found = image->sectionAt(treeRva);
    if (found == nullptr || found->virtualAddress != treeRva) {
        return fail("its resources do not fill a section of their own");
    }
    const PeSection& rsrc = *found;
    const std::uint64_t oldRawEnd = std::uint64_t{rsrc.rawOffset} + rsrc.rawSize;
    // With the old offset and size both multiples of the file alignment, and the new size rounded
    // up to one, the sections that move in the file keep their alignment.
    if (rsrc.rawOffset < image->sizeOfHeaders || rsrc.rawOffset % image->fileAlignment != 0 ||
        rsrc.rawSize % image->fileAlignment != 0) {
        return fail("its resource section is not aligned as the file alignment asks");
    }
    for (const PeSection& s : image->sections) {
        if (&s == &rsrc) {
            continue;
        }
        // Both ranges exclude their end: with resources at 0x400 to 0x600, a section starting at
        // 0x600 passes. A section without raw bytes cannot collide.
        if (s.rawSize != 0 && s.rawOffset < oldRawEnd &&
            s.rawOffset + std::uint64_t{s.rawSize} > rsrc.rawOffset) {
            return fail("its section " + s.name + " shares file bytes with the resources");
        }
        if (s.virtualAddress > rsrc.virtualAddress) {
            if (!movable(s)) {
                return fail("its section " + s.name +
                            " follows the resources (only base relocations and debug sections may)");
            }
            if (s.rawSize != 0 && s.rawOffset < oldRawEnd) {
                return fail("its section " + s.name + " follows the resources in memory but not in the file");
            }
        }
    }
    // What the rewrite moves, only the base relocations may point at: they move with their section.
    for (std::size_t i = 0; i < image->directories.size(); ++i) {
        const PeDirectory& d = image->directories[i];
        if (i == kDirResources || d.rva == 0 || d.rva < rsrc.virtualAddress) {
            continue;
        }
        const PeSection* in = image->sectionAt(d.rva);
        if (i != kDirBaseRelocations || in == nullptr || in == &rsrc) {
            return fail("its data directory " + std::to_string(i) + " lies in or after the resources");
        }
    }
    // A table inside the section would be lost with the old bytes; one behind it is moved further
    // down.
    if (image->symbolTableOffset >= rsrc.rawOffset && image->symbolTableOffset < oldRawEnd) {
        return fail("its symbol table lies in the resource section");
    }

    const ByteBuffer section = buildResourceSection(std::move(*resources), rsrc.virtualAddress);
    const std::uint64_t newRawSize = alignUp(section.size(), image->fileAlignment);
    // Both differences are signed, as the section may shrink. Say the alignments are 0x200 in the
    // file and 0x1000 in memory: 0x1234 new bytes take 0x1400 in the file, against an old 0xC00 a
    // rawDelta of 0x800. In memory they take 0x2000, against an old span of 0xB10 rounded to
    // 0x1000 a virtualDelta of 0x1000.
    const std::int64_t rawDelta = static_cast<std::int64_t>(newRawSize) - rsrc.rawSize;
    const std::int64_t virtualDelta =
        static_cast<std::int64_t>(alignUp(section.size(), image->sectionAlignment)) -
        static_cast<std::int64_t>(alignUp(spanOf(rsrc), image->sectionAlignment));
    if (newRawSize > 0x7FFFFFFF || runtime.size() + newRawSize > 0xFFFFFFFFu) {
        return fail("its resources would grow past what a PE image can hold");
    }

    // The headers lie before rawOffset, as checked above, so header offsets found in the old image
    // hold in `out` as well. The last piece runs to the end of the file and so keeps data that
    // belongs to no section.
    ByteBuffer out(runtime.begin(), runtime.begin() + rsrc.rawOffset);
    out.insert(out.end(), section.begin(), section.end());
    out.resize(rsrc.rawOffset + newRawSize, 0);
    out.insert(out.end(), runtime.begin() + static_cast<std::ptrdiff_t>(oldRawEnd), runtime.end());

    auto shifted = [](std::uint32_t value, std::int64_t delta) {
        return static_cast<std::uint32_t>(static_cast<std::int64_t>(value) + delta);
    };
    std::uint64_t imageEnd = 0;
    for (const PeSection& s : image->sections) {
        std::uint32_t address = s.virtualAddress;
        if (&s == &rsrc) {
            // In a section header, 8 is the virtual size, 12 the address, 16 the raw size and 20
            // the file offset. The virtual size gets the length without padding, the raw size the
            // padded one.
            patchU32(out, s.headerOffset + 8, static_cast<std::uint32_t>(section.size()));
            patchU32(out, s.headerOffset + 16, static_cast<std::uint32_t>(newRawSize));
            imageEnd = std::max<std::uint64_t>(imageEnd, address + std::uint64_t{section.size()});
            continue;
        }
        if (s.virtualAddress > rsrc.virtualAddress) {
            address = shifted(s.virtualAddress, virtualDelta);
            patchU32(out, s.headerOffset + 12, address);
        }
        // Judged by file position alone, since a section placed before the resources in memory may
        // still follow them in the file.
        if (s.rawSize != 0 && s.rawOffset >= oldRawEnd) {
            patchU32(out, s.headerOffset + 20, shifted(s.rawOffset, rawDelta));
        }
        imageEnd = std::max<std::uint64_t>(imageEnd, address + std::uint64_t{spanOf(s)});
    }
    // A directory entry is an address followed by a size. The section stays where it was, so only
    // the size changes.
    patchU32(out, image->directoryOffset(kDirResources) + 4, static_cast<std::uint32_t>(section.size()));
    if (image->directories.size() > kDirBaseRelocations &&
        image->directories[kDirBaseRelocations].rva > rsrc.virtualAddress) {
        patchU32(out, image->directoryOffset(kDirBaseRelocations),
                 shifted(image->directories[kDirBaseRelocations].rva, virtualDelta));
    }
    // An offset of 0, meaning no symbol table, is below oldRawEnd and stays untouched.
    if (image->symbolTableOffset >= oldRawEnd) {
        patchU32(out, image->symbolTablePointerOffset(), shifted(image->symbolTableOffset, rawDelta));
    }
    // imageEnd was gathered from the shifted addresses, so it already reflects the new layout.
    patchU32(out, image->sizeOfImageOffset(),
             static_cast<std::uint32_t>(alignUp(imageEnd, image->sectionAlignment)));
    patchU32(out, image->initializedDataOffset(),
             shifted(*readU32(out, image->initializedDataOffset()), rawDelta));
    refreshPeChecksum(out);
    return out;
}

// A file that does not parse is left alone without a message, as is a checksum of 0, which means
// none was set.
void refreshPeChecksum(ByteBuffer& file) {
    std::string ignored;
    const auto image = parsePeImage(file, ignored);
    if (image && image->checksum != 0) {
        patchU32(file, image->checksumOffset(), peChecksum(file, image->checksumOffset()));
    }
}

} // namespace vz::vzpack
