// The built-in modules of the runtime, in their order of registration.
#pragma once

#include <vector>

namespace vz {

class RuntimeModule;

// pelk.Application, pelk.Application.Kiosk (kiosk mode only), pelk.Application.Library,
// pelk.Application.Screensaver (screensaver mode only), pelk.Application.Timer, pelk.Forms: those that are
// built into this runtime, each a process-wide object created on first use.
std::vector<RuntimeModule*> builtInModules(bool kioskMode, bool screensaverMode);

} // namespace vz
