// The machine's values the class manifest carries, read from the system for every request.
#pragma once

#include "bridge/handshake.h"

namespace vz {

// Executable folder and name, primary screen size, the special folders and the temporary path.
ManifestValues readManifestValues();

} // namespace vz
