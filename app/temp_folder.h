// The private temporary folder of one run: made at start-up, filled with the files that must
// be files (plug-in modules, older movies and their bridge movies, the lock library), removed
// with everything in it at clean-up.
#pragma once

#include "container/project_settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vz {

// Creates the folder under the system's temporary path. A folder of the computed name that
// exists already belongs to someone else (or to a run that was killed) and is left alone: the
// next names are tried, up to kTempFolderAttempts. Nothing when there is no temporary path, a
// folder cannot be created for another reason, or every name is taken.
std::optional<std::wstring> createTempFolder();
// The same for a given naming value (createTempFolder takes it from the clock and the ids).
std::optional<std::wstring> createTempFolderWithValue(std::uint32_t value);

// Writes each plug-in module, unscrambled, as "<index>.pelkd" in `folder`, in order, appending
// every file written to `extracted`. The modules are taken: each is unscrambled in its own
// buffer and let go once written, so no copy is made and none is kept. False at the first file
// that cannot be created or is written short (that file is not left behind).
bool writePluginModules(const std::wstring& folder, std::vector<container::EmbeddedBlob> modules,
                        std::vector<std::wstring>& extracted);

// Deletes every entry of the folder (failures ignored: folders and files in use stay), then the
// folder itself through the shell, which also takes what the first pass left. Reports nothing.
void removeTempFolder(const std::wstring& folder);

} // namespace vz
