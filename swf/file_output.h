// Writes a whole file so that readers only ever see the old file or the complete new one: the
// bytes go to an exclusively created temporary file beside the target, which is then renamed
// over it. On any failure the temporary file is removed and the target is left untouched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace vz::swf {

// Returns false with a one-line `error` when the file could not be written in full.
bool writeFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                         std::string& error) noexcept;

} // namespace vz::swf
