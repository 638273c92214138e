// The built-in modules and their registration. The registry's registerBuiltInModules is defined
// here, beside the modules it names, so the registry itself depends on none of them.
#include "modules/builtin/built_in_modules.h"

#include "modules/builtin/application_module.h"
#include "modules/builtin/forms_module.h"
#include "modules/builtin/kiosk_module.h"
#include "modules/builtin/library_module.h"
#include "modules/builtin/menu_context_module.h"
#include "modules/builtin/menu_main_module.h"
#include "modules/builtin/menu_tray_module.h"
#include "modules/builtin/screensaver_module.h"
#include "modules/builtin/timer_module.h"
#include "modules/module_registry.h"

namespace vz {

std::vector<RuntimeModule*> builtInModules(bool kioskMode, bool screensaverMode) {
    std::vector<RuntimeModule*> modules;
    modules.push_back(&ApplicationModule::instance());
    if (kioskMode) {
        modules.push_back(&KioskModule::instance());
    }
    modules.push_back(&LibraryModule::instance());
    if (screensaverMode) {
        modules.push_back(&ScreensaverModule::instance());
    }
    modules.push_back(&TimerModule::instance());
    // The forms, the menus and the tray. Start-up registers the built-in modules after the
    // plug-ins, and the registry keeps the first module of a name, so a plug-in module of the same
    // name keeps precedence.
    modules.push_back(&FormsModule::instance());
    modules.push_back(&MenuMainModule::instance());
    modules.push_back(&MenuContextModule::instance());
    modules.push_back(&MenuTrayModule::instance());
    return modules;
}

bool ModuleRegistry::registerBuiltInModules(bool kioskMode, bool screensaverMode) {
    return registerModules(builtInModules(kioskMode, screensaverMode));
}

} // namespace vz
