// The name of the private temporary folder: the system's temporary path, "wrd", a 32-bit
// value in lower-case hexadecimal without leading zeros, and ".~lk". Portable.
#pragma once

#include <cstdint>
#include <string>

namespace vz {

// Upper 16 bits from (clock XOR process id), lower 16 bits from (thread id XOR process id).
std::uint32_t tempFolderValue(std::uint32_t clockMs, std::uint32_t processId, std::uint32_t threadId);

// How many names a start tries before it fails: a folder left by a run that was killed keeps its
// name (it is never reused nor deleted), and the next start may compute that same name.
inline constexpr unsigned kTempFolderAttempts = 64;

// The naming value of the given attempt (0 is the computed value itself; later ones step from it).
std::uint32_t tempFolderCandidate(std::uint32_t value, unsigned attempt);

// `tempPath` ends with a backslash, as the system gives it.
std::wstring tempFolderName(const std::wstring& tempPath, std::uint32_t value);

// "<index>.pelkd" inside `folder` (a backslash added only when `folder` lacks one).
std::wstring pluginModuleFileName(const std::wstring& folder, std::size_t index);

} // namespace vz
