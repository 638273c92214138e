/*
 * Passes two on/off choices about leaving the screen saver to the form they are called with; the
 * choices are stored by neither method, and each leaves the other's setting alone.
 */
#include "modules/builtin/screensaver_module.h"

#include "modules/builtin/builtin_method.h"
#include "sdk/form_interface.h"

namespace vz {

using builtin::Arguments;

ScreensaverModule::ScreensaverModule()
    : RuntimeModule(L"Tolvane", L"1.0.0", L"pelk.Application.Screensaver") {}

ScreensaverModule& ScreensaverModule::instance() {
    static ScreensaverModule module;
    return module;
}

bool ScreensaverModule::registerMethods() {
    using Command = std::wstring (ScreensaverModule::*)(FormInterface&, const Arguments&);
    // Just these two names are offered; both methods share the Command signature the table
    // demands.
    static const std::pair<const wchar_t*, Command> kCommands[] = {
        {L"mouseMoveExits", &ScreensaverModule::mouseMoveExits},
        {L"keyPressExits", &ScreensaverModule::keyPressExits},
    };
    builtin::addCommands(*this, kCommands);
    return true;
}

std::wstring ScreensaverModule::mouseMoveExits(FormInterface& form, const Arguments& arguments) {
    // An empty list is not read as false: the form keeps its current setting.
    if (!arguments.empty()) {
        form.setMouseMoveExits(builtin::isTrueText(arguments[0]));
    }
    return {};
}

std::wstring ScreensaverModule::keyPressExits(FormInterface& form, const Arguments& arguments) {
    // The emptiness test also guards the read of index 0.
    if (!arguments.empty()) {
        form.setKeyPressExits(builtin::isTrueText(arguments[0]));
    }
    return {};
}

} // namespace vz
