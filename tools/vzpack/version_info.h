// The version information resource (VS_VERSIONINFO) of a packed application: version numbers
// and the strings Windows shows in a file's properties.
#pragma once

#include "tools/vzpack/le_bytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vz::vzpack {

// A version number "major.minor.build.revision": one to four decimal parts, each 0 to 65535;
// missing parts are 0. `text` is the number as written, which the string table repeats.
struct VersionNumber {
    std::array<std::uint16_t, 4> parts{};
    std::string text;
};

// nullopt with `error` saying what is wrong (empty, not a number, too many parts, out of range).
std::optional<VersionNumber> parseVersionNumber(std::string_view text, std::string& error);

struct VersionInfo {
    VersionNumber fileVersion;
    VersionNumber productVersion;
    // The string table in order: a standard name ("ProductName", "CompanyName", ...) and its text.
    // Empty texts are left out.
    std::vector<std::pair<std::string, std::wstring>> strings;
};

// The one string table is US English in Unicode ("040904b0"), which is what Explorer reads
// first; the translation list names the same pair.
inline constexpr std::uint16_t kVersionLanguage = 0x0409;
inline constexpr std::uint16_t kVersionCodePage = 1200;

// The resource bytes (RT_VERSION). An application, for Windows NT, not a debug build.
ByteBuffer versionResource(const VersionInfo& info);

} // namespace vz::vzpack
