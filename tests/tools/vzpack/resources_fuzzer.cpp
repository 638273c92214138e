// The resource editor's input parsing under the sanitizers: the bytes as an icon file and as a
// runtime to edit. An edit that succeeds must give an image that reads back, holding the new
// icon group and version information.
#include "tools/vzpack/icon_file.h"
#include "tools/vzpack/pe_image.h"
#include "tools/vzpack/resource_tree.h"
#include "tools/vzpack/runtime_resources.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace vz::vzpack;

// A one-image icon (a PNG header is all the parser reads) and a small version resource.
const ResourceEdits& edits() {
    static const ResourceEdits value = [] {
        ByteBuffer png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                          0,    0,   0,   16,  0,    0,    0,    16,   8, 6, 0, 0,  0,   0,   0,   0};
        ByteBuffer ico = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0};
        putU32(ico, static_cast<std::uint32_t>(png.size()));
        putU32(ico, 22);
        ico.insert(ico.end(), png.begin(), png.end());
        std::string error;
        ResourceEdits e;
        e.icon = parseIconFile(ico, error);
        e.version = ByteBuffer{0x5C, 0, 0x34, 0, 0, 0};
        return e;
    }();
    return value;
}

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView bytes(data, size);
    std::string error;
    if (const auto images = parseIconFile(bytes, error)) {
        require(!images->empty() && images->size() <= kMaxIconImages);
        std::vector<std::uint16_t> ids(images->size(), 1);
        require(iconGroupIds(iconGroupResource(*images, ids))->size() == images->size());
    }
    if (const auto edited = applyResourceEdits(bytes, edits(), error)) {
        const auto image = parsePeImage(*edited, error);
        require(image.has_value());
        const auto resources = readResources(*edited, *image, error);
        require(resources.has_value());
        bool group = false;
        bool version = false;
        for (const Resource& r : *resources) {
            group = group || (r.type == ResourceKey::of(kTypeGroupIcon) && r.name == ResourceKey::of(107));
            version = version || (r.type == ResourceKey::of(kTypeVersion) && r.data == *edits().version);
        }
        require(group && version);
    }
    ByteBuffer copy(bytes.begin(), bytes.end());
    refreshPeChecksum(copy);
    return 0;
}
