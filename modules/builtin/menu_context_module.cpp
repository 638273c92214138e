/*
 * Turns the text arguments of a command into calls on the context menu slots of the form passed
 * with it. The table in registerMethods ties each command name to a method, and that method checks
 * the argument count, converts a flag where there is one and forwards the rest unchanged. The
 * commands return empty text whether or not they forwarded anything, so a caller cannot tell a
 * skipped call from a completed one.
 */
#include "modules/builtin/menu_context_module.h"

#include "modules/builtin/builtin_method.h"
#include "sdk/form_interface.h"

namespace vz {

using builtin::Arguments;

MenuContextModule::MenuContextModule() : RuntimeModule(L"Tolvane", L"1.0.0", L"pelk.Menu.Context") {}

// The function-local static is built on the first call and shared by all later ones; the
// constructor is private, so other code gets the module from here.
MenuContextModule& MenuContextModule::instance() {
    static MenuContextModule module;
    return module;
}

bool MenuContextModule::registerMethods() {
    using Command = std::wstring (MenuContextModule::*)(FormInterface&, const Arguments&);
    // The strings are separate from the C++ names: renaming a method must leave its string alone,
    // down to the small m in setmenuType.
    static const std::pair<const wchar_t*, Command> kCommands[] = {
        {L"addMenuItem", &MenuContextModule::addMenuItem},
        {L"addMenuSeparator", &MenuContextModule::addMenuSeparator},
        {L"disableMenu", &MenuContextModule::disableMenu},
        {L"enableMenu", &MenuContextModule::enableMenu},
        {L"removeMenuItem", &MenuContextModule::removeMenuItem},
        {L"setMenuItemChecked", &MenuContextModule::setMenuItemChecked},
        {L"setMenuItemEnabled", &MenuContextModule::setMenuItemEnabled},
        {L"setMenuItemVisible", &MenuContextModule::setMenuItemVisible},
        {L"setmenuType", &MenuContextModule::setmenuType},
    };
    builtin::addCommands(*this, kCommands);
    return true;
}

// Missing arguments leave everything as it is.

std::wstring MenuContextModule::addMenuItem(FormInterface& form, const Arguments& arguments) {
    if (arguments.size() >= 1) {
        form.addContextMenuItem(arguments[0]);
    }
    return {};
}

// Needs no arguments, but keeps the parameter because the Command pointer type gives every table
// entry the same signature.
std::wstring MenuContextModule::addMenuSeparator(FormInterface& form, const Arguments&) {
    form.addContextMenuSeparator();
    return {};
}

std::wstring MenuContextModule::setMenuItemChecked(FormInterface& form, const Arguments& arguments) {
    // Item first, flag second. With the item alone the size is 1, so the form is not called at
    // all; a missing flag does not count as false.
    if (arguments.size() >= 2) {
        form.setContextMenuItemChecked(arguments[0], builtin::isTrueText(arguments[1]));
    }
    return {};
}

std::wstring MenuContextModule::setMenuItemEnabled(FormInterface& form, const Arguments& arguments) {
    if (arguments.size() >= 2) {
        form.setContextMenuItemEnabled(arguments[0], builtin::isTrueText(arguments[1]));
    }
    return {};
}

std::wstring MenuContextModule::setMenuItemVisible(FormInterface& form, const Arguments& arguments) {
    if (arguments.size() >= 2) {
        form.setContextMenuItemVisible(arguments[0], builtin::isTrueText(arguments[1]));
    }
    return {};
}

std::wstring MenuContextModule::removeMenuItem(FormInterface& form, const Arguments& arguments) {
    if (arguments.size() >= 1) {
        form.removeContextMenuItem(arguments[0]);
    }
    return {};
}

std::wstring MenuContextModule::enableMenu(FormInterface& form, const Arguments&) {
    form.enableContextMenu();
    return {};
}

std::wstring MenuContextModule::disableMenu(FormInterface& form, const Arguments&) {
    form.disableContextMenu();
    return {};
}

std::wstring MenuContextModule::setmenuType(FormInterface& form, const Arguments& arguments) {
    // The mode text is handed on as it came; no value is checked or refused here.
    if (arguments.size() >= 1) {
        form.setContextMenuHandlerMode(arguments[0]);
    }
    return {};
}

} // namespace vz
