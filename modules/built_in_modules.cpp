#include "modules/built_in_modules.h"

namespace vz {

std::vector<RuntimeModule*> builtInModules(bool kioskMode, bool screensaverMode) {
    // Each module's source adds its process-wide object here, in registration order:
    // Application, Kiosk (kiosk mode), Library, Screensaver (screensaver mode), Timer.
    (void)kioskMode;
    (void)screensaverMode;
    std::vector<RuntimeModule*> modules;
    return modules;
}

} // namespace vz
