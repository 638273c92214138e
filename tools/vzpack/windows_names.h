// File and folder names as Windows accepts them: what the installer names after the project
// (the install folder, the application, its shortcuts) and the extra files it installs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vz::vzpack {

// Why `name` cannot be one file or folder name on Windows (empty, a character Windows forbids,
// a trailing dot or blank, a device name such as "con" or "lpt1.txt", over 255 characters), or
// nothing when it can.
std::optional<std::string> windowsNameProblem(std::wstring_view name);

// The same names compared as Windows compares them (letter case ignored).
bool sameWindowsName(std::wstring_view a, std::wstring_view b);

} // namespace vz::vzpack
