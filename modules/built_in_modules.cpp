#include "modules/built_in_modules.h"

#if VZ_HAS_BUILTIN_MODULES
#include "modules/builtin/application_module.h"
#include "modules/builtin/library_module.h"
#include "modules/builtin/screensaver_module.h"
#include "modules/builtin/timer_module.h"
#endif

namespace vz {

std::vector<RuntimeModule*> builtInModules(bool kioskMode, bool screensaverMode) {
    std::vector<RuntimeModule*> modules;
#if VZ_HAS_BUILTIN_MODULES
    modules.push_back(&ApplicationModule::instance());
    // pelk.Application.Kiosk (kiosk mode only) registers here once it is built into the runtime.
    (void)kioskMode;
    modules.push_back(&LibraryModule::instance());
    if (screensaverMode) {
        modules.push_back(&ScreensaverModule::instance());
    }
    modules.push_back(&TimerModule::instance());
#else
    // Trees without the built-in modules (the portable host build) register none.
    (void)kioskMode;
    (void)screensaverMode;
#endif
    return modules;
}

} // namespace vz
