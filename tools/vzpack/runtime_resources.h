// The application's own icon, version information and manifest, written into the packer's copy of the
// runtime before the container is appended.
//
// The runtime is our own build, so the packer relies on its layout: the resources fill a section
// of their own, and only sections nothing refers to by address may follow it (the base
// relocations, and the debug sections of a development build). That section is rebuilt with the
// edited resources and the sections after it move by the difference; the headers (section table,
// data directories, image size, symbol table pointer, checksum when set) follow. A runtime laid
// out otherwise, or already signed, is refused with a message saying why.
#pragma once

#include "tools/vzpack/icon_file.h"
#include "tools/vzpack/le_bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vz::vzpack {

// The icon group the runtime's windows take their icon from.
inline constexpr std::uint16_t kApplicationIconGroup = 107;
inline constexpr std::uint16_t kVersionResourceId = 1;
// The manifest the loader reads when it creates the process.
inline constexpr std::uint16_t kApplicationManifestId = 1;
// Language of resources the runtime does not have yet: US English, like the rest of ours.
inline constexpr std::uint16_t kDefaultResourceLanguage = 0x0409;

struct ResourceEdits {
    std::optional<std::vector<IconImage>> icon; // replaces icon group 107 and its images
    std::optional<ByteBuffer> version;          // replaces the version information
    std::optional<ByteBuffer> manifest;         // replaces the application manifest
};

// The runtime with the edits made, or nullopt with `error` saying why it cannot be edited.
std::optional<ByteBuffer> applyResourceEdits(ByteView runtime, const ResourceEdits& edits,
                                             std::string& error);

// Recomputes the checksum of a PE file whose checksum is set; other files are left as they are.
// The sum covers the whole file, so the packer calls it once the container is appended.
void refreshPeChecksum(ByteBuffer& file);

} // namespace vz::vzpack
