// The name of the private temporary folder: the system's temporary path, "wrd", a 32-bit
// value in lower-case hexadecimal without leading zeros, and ".~lk". Portable.
#pragma once

#include <cstdint>
#include <string>

namespace vz {

// Upper 16 bits from (clock XOR process id), lower 16 bits from (thread id XOR process id).
std::uint32_t tempFolderValue(std::uint32_t clockMs, std::uint32_t processId, std::uint32_t threadId);

// `tempPath` ends with a backslash, as the system gives it.
std::wstring tempFolderName(const std::wstring& tempPath, std::uint32_t value);

// "<index>.pelkd" inside `folder` (a backslash added only when `folder` lacks one).
std::wstring pluginModuleFileName(const std::wstring& folder, std::size_t index);

} // namespace vz
