/*
 * Forwards commands for the tray icon, its menu and its balloon tips to the form they are called
 * with. Menu items are addressed by one text, as there is a single tray menu, and flags arrive as
 * text that isTrueText converts. showBalloon does the most work of its own: it converts a number
 * and fills in an optional argument. All commands return empty text, including those that lacked
 * arguments and did nothing.
 */
#include "modules/builtin/menu_tray_module.h"

#include "modules/builtin/builtin_method.h"
#include "platform/text_conversion.h"
#include "sdk/form_interface.h"

namespace vz {

using builtin::Arguments;

MenuTrayModule::MenuTrayModule() : RuntimeModule(L"Tolvane", L"1.0.0", L"pelk.Menu.Tray") {}

MenuTrayModule& MenuTrayModule::instance() {
    static MenuTrayModule module;
    return module;
}

// Hands the whole table over in one call and has no failure path of its own, so it reports true
// each time it returns.
bool MenuTrayModule::registerMethods() {
    using Command = std::wstring (MenuTrayModule::*)(FormInterface&, const Arguments&);
    // Thirteen names lead to twelve methods: setTrayIconHint and seticonHint both point to
    // seticonHint, so a change to that method alters both commands.
    static const std::pair<const wchar_t*, Command> kCommands[] = {
        {L"addMenuItem", &MenuTrayModule::addMenuItem},
        {L"addMenuSeparator", &MenuTrayModule::addMenuSeparator},
        {L"removeMenuItem", &MenuTrayModule::removeMenuItem},
        {L"removeTrayIcon", &MenuTrayModule::removeTrayIcon},
        {L"setMenuItemChecked", &MenuTrayModule::setMenuItemChecked},
        {L"setMenuItemEnabled", &MenuTrayModule::setMenuItemEnabled},
        {L"setMenuItemVisible", &MenuTrayModule::setMenuItemVisible},
        {L"setTrayIcon", &MenuTrayModule::setTrayIcon},
        {L"setTrayIconHint", &MenuTrayModule::seticonHint},
        {L"seticonHint", &MenuTrayModule::seticonHint},
        {L"setmenuType", &MenuTrayModule::setmenuType},
        {L"showBalloon", &MenuTrayModule::showBalloon},
        {L"showTrayIcon", &MenuTrayModule::showTrayIcon},
    };
    builtin::addCommands(*this, kCommands);
    return true;
}

// Missing arguments leave everything as it is.

std::wstring MenuTrayModule::addMenuItem(FormInterface& form, const Arguments& arguments) {
    if (arguments.size() >= 1) {
        form.addTrayMenuItem(arguments[0]);
    }
    return {};
}

std::wstring MenuTrayModule::addMenuSeparator(FormInterface& form, const Arguments&) {
    form.addTrayMenuSeparator();
    return {};
}

std::wstring MenuTrayModule::setMenuItemChecked(FormInterface& form, const Arguments& arguments) {
    if (arguments.size() >= 2) {
        form.setTrayMenuItemChecked(arguments[0], builtin::isTrueText(arguments[1]));
    }
    return {};
}

std::wstring MenuTrayModule::setMenuItemEnabled(FormInterface& form, const Arguments& arguments) {
    // Both texts must be present before either is read; arguments beyond the second are ignored.
    if (arguments.size() >= 2) {
        form.setTrayMenuItemEnabled(arguments[0], builtin::isTrueText(arguments[1]));
    }
    return {};
}

std::wstring MenuTrayModule::setMenuItemVisible(FormInterface& form, const Arguments& arguments) {
    if (arguments.size() >= 2) {
        form.setTrayMenuItemVisible(arguments[0], builtin::isTrueText(arguments[1]));
    }
    return {};
}

std::wstring MenuTrayModule::removeMenuItem(FormInterface& form, const Arguments& arguments) {
    if (arguments.size() >= 1) {
        form.removeTrayMenuItem(arguments[0]);
    }
    return {};
}

// Works without arguments and does not set a picture or hint itself; those have their own
// commands, and no order between them is enforced here.
std::wstring MenuTrayModule::showTrayIcon(FormInterface& form, const Arguments&) {
    form.showTrayIcon();
    return {};
}

std::wstring MenuTrayModule::removeTrayIcon(FormInterface& form, const Arguments&) {
    form.removeTrayIcon();
    return {};
}

std::wstring MenuTrayModule::setTrayIcon(FormInterface& form, const Arguments& arguments) {
    // The picture is passed on as the text received, without being opened or checked at this
    // point.
    if (arguments.size() >= 1) {
        form.setTrayIcon(arguments[0]);
    }
    return {};
}

std::wstring MenuTrayModule::seticonHint(FormInterface& form, const Arguments& arguments) {
    if (arguments.size() >= 1) {
        form.setTrayIconHint(arguments[0]);
    }
    return {};
}

// title, text, type ("info", "warning", "error", anything else: no icon), time-out in ms, and
// the movie function a click on the balloon calls (may be absent: no function).
std::wstring MenuTrayModule::showBalloon(FormInterface& form, const Arguments& arguments) {
    // The first four are required together: title, text and type without a time-out make a size of
    // 3, and no balloon is requested.
    if (arguments.size() >= 4) {
        // The size is tested again before index 4 is read, because four arguments are enough to
        // get here. With exactly four, the click function becomes an empty string.
        const std::wstring clickFunction = arguments.size() >= 5 ? arguments[4] : std::wstring();
        // Only the time-out changes type on the way, from decimal text to int; the type word goes
        // to the form as it is.
        form.showBalloon(arguments[0], arguments[1], arguments[2], decimalToInt(arguments[3]), clickFunction);
    }
    return {};
}

std::wstring MenuTrayModule::setmenuType(FormInterface& form, const Arguments& arguments) {
    // Sets the mode through the tray menu's own slot, apart from the ones that the context menu
    // and menu bar modules use.
    if (arguments.size() >= 1) {
        form.setTrayMenuHandlerMode(arguments[0]);
    }
    return {};
}

} // namespace vz
