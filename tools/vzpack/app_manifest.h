// The application manifest of the runtime and of packed applications (resource type 24, id 1):
// version 6 of the common controls (visual styles), no elevation, the Windows versions the
// runtime is made for (so the system reports its own version and applies its current
// behaviour), and the DPI awareness the project chose.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vz::vzpack {

enum class DpiAwareness {
    Unaware,    // Windows scales the forms as bitmaps; the runtime's built-in manifest says this
    System,     // forms are placed in physical pixels at the DPI of the primary monitor
    PerMonitor, // the same, and a form moved to a monitor of another DPI takes the size Windows suggests
};

// The project file's names: "unaware", "system", "per-monitor".
std::optional<DpiAwareness> dpiAwarenessNamed(std::string_view name);
const char* dpiAwarenessName(DpiAwareness awareness);

// The manifest's UTF-8 text. The unaware one is byte for byte resources/runtime.manifest.
std::string applicationManifest(DpiAwareness awareness);

} // namespace vz::vzpack
