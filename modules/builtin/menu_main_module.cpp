/*
 * Maps menu bar commands to the slots of the form they are called with. Items are addressed by two
 * texts, the menu first and the item second, so most commands here need one argument more than a
 * single flat menu would. Each method tests the argument count before it indexes the list,
 * forwards in the same order and returns empty text in either case.
 */
#include "modules/builtin/menu_main_module.h"

#include "modules/builtin/builtin_method.h"
#include "sdk/form_interface.h"

namespace vz {

using builtin::Arguments;

MenuMainModule::MenuMainModule() : RuntimeModule(L"Tolvane", L"1.0.0", L"pelk.Menu.Main") {}

// Construction happens on first use, and the language makes that initialisation thread-safe; the
// reference stays valid until static objects are destroyed at exit.
MenuMainModule& MenuMainModule::instance() {
    static MenuMainModule module;
    return module;
}

bool MenuMainModule::registerMethods() {
    using Command = std::wstring (MenuMainModule::*)(FormInterface&, const Arguments&);
    // Every entry must match the Command signature exactly. A new command needs its method
    // declared in the class and a row here, since this table is all that registerMethods hands
    // over.
    static const std::pair<const wchar_t*, Command> kCommands[] = {
        {L"addMenu", &MenuMainModule::addMenu},
        {L"addMenuItem", &MenuMainModule::addMenuItem},
        {L"addMenuSeparator", &MenuMainModule::addMenuSeparator},
        {L"removeMenu", &MenuMainModule::removeMenu},
        {L"removeMenuItem", &MenuMainModule::removeMenuItem},
        {L"setMenuItemChecked", &MenuMainModule::setMenuItemChecked},
        {L"setMenuItemEnabled", &MenuMainModule::setMenuItemEnabled},
        {L"setMenuItemVisible", &MenuMainModule::setMenuItemVisible},
        {L"setmenuType", &MenuMainModule::setmenuType},
    };
    builtin::addCommands(*this, kCommands);
    return true;
}

// Missing arguments leave everything as it is.

std::wstring MenuMainModule::addMenu(FormInterface& form, const Arguments& arguments) {
    if (arguments.size() >= 1) {
        form.addMenu(arguments[0]);
    }
    return {};
}

std::wstring MenuMainModule::addMenuItem(FormInterface& form, const Arguments& arguments) {
    if (arguments.size() >= 2) {
        form.addMenuItem(arguments[0], arguments[1]);
    }
    return {};
}

std::wstring MenuMainModule::addMenuSeparator(FormInterface& form, const Arguments& arguments) {
    // The separator belongs to one menu, so unlike an item it needs only the menu's text.
    if (arguments.size() >= 1) {
        form.addMenuSeparator(arguments[0]);
    }
    return {};
}

std::wstring MenuMainModule::setMenuItemChecked(FormInterface& form, const Arguments& arguments) {
    // Menu, item, flag. Given "File" and "Open" alone the size is 2, the test for 3 fails and the
    // item keeps its state; only the third text goes through isTrueText.
    if (arguments.size() >= 3) {
        form.setMenuItemChecked(arguments[0], arguments[1], builtin::isTrueText(arguments[2]));
    }
    return {};
}

std::wstring MenuMainModule::setMenuItemEnabled(FormInterface& form, const Arguments& arguments) {
    if (arguments.size() >= 3) {
        form.setMenuItemEnabled(arguments[0], arguments[1], builtin::isTrueText(arguments[2]));
    }
    return {};
}

std::wstring MenuMainModule::setMenuItemVisible(FormInterface& form, const Arguments& arguments) {
    if (arguments.size() >= 3) {
        form.setMenuItemVisible(arguments[0], arguments[1], builtin::isTrueText(arguments[2]));
    }
    return {};
}

std::wstring MenuMainModule::removeMenu(FormInterface& form, const Arguments& arguments) {
    if (arguments.size() >= 1) {
        form.removeMenu(arguments[0]);
    }
    return {};
}

std::wstring MenuMainModule::removeMenuItem(FormInterface& form, const Arguments& arguments) {
    // Both texts are required: with the menu alone nothing is removed, and the call does not fall
    // back to removing the whole menu, which is removeMenu's task.
    if (arguments.size() >= 2) {
        form.removeMenuItem(arguments[0], arguments[1]);
    }
    return {};
}

std::wstring MenuMainModule::setmenuType(FormInterface& form, const Arguments& arguments) {
    if (arguments.size() >= 1) {
        form.setMenuHandlerMode(arguments[0]);
    }
    return {};
}

} // namespace vz
