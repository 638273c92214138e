// The resource directory of a PE image: read into a flat list (type, name, language, data) and
// written back as a new resource section. Reading checks every offset, refuses directories
// reached twice (so a crafted tree cannot make the walk explode) and bounds the data it copies.
#pragma once

#include "tools/vzpack/le_bytes.h"
#include "tools/vzpack/pe_image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vz::vzpack {

// A resource type or name: a 16-bit id or a string (resource compilers store names upper-case).
struct ResourceKey {
    bool named = false;
    std::uint16_t id = 0;
    std::u16string name;

    static ResourceKey of(std::uint16_t id) { return ResourceKey{false, id, {}}; }
    bool operator==(const ResourceKey&) const = default;
};

// The order of a directory's entries: names first, ordered by their UTF-16 units (the loader
// searches them by bisection), then ids in ascending order.
bool resourceKeyLess(const ResourceKey& a, const ResourceKey& b);

struct Resource {
    ResourceKey type;
    ResourceKey name;
    std::uint16_t language = 0;
    std::uint32_t codePage = 0;
    ByteBuffer data;
};

// Standard resource types the packer edits.
inline constexpr std::uint16_t kTypeIcon = 3;
inline constexpr std::uint16_t kTypeGroupIcon = 14;
inline constexpr std::uint16_t kTypeVersion = 16;
inline constexpr std::uint16_t kTypeManifest = 24;

// Every resource of the image, or nullopt with `error` saying what is wrong with the tree.
// An image without a resource directory has none.
std::optional<std::vector<Resource>> readResources(ByteView file, const PeImage& image, std::string& error);

// A resource section holding `resources` when it is placed at `sectionRva`: the directory tables
// first, then the name strings, the data entries and the data (each on an 8-byte boundary).
ByteBuffer buildResourceSection(std::vector<Resource> resources, std::uint32_t sectionRva);

} // namespace vz::vzpack
