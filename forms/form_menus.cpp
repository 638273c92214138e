// The form's menu and tray slots: the main menu is the form's own (MenuBar); the tray menu, the
// context menu and the tray icon belong to the application, whichever form calls.
#include "forms/application_menus.h"
#include "forms/form.h"

namespace vz {

// Returns a reference to the stored text, not a copy, so a later call of the matching handler mode
// setter changes what a holder of the reference sees. A kind outside the enum falls through to the
// main menu's text, so there is no path without a result.
const std::wstring& Form::menuMode(MenuKind kind) const noexcept {
    switch (kind) {
    case MenuKind::Context:
        return menuModes_.context;
    case MenuKind::Tray:
        return menuModes_.tray;
    case MenuKind::Main:
    default:
        return mainMenuMode;
    }
}

// --- main menu ---

void Form::addMenuSeparator(const std::wstring& menuName) {
    // formWindow_ holds the window only from WM_NCCREATE until the window is destroyed; outside
    // that span this and the other main menu methods pass a null handle. None of them asks for
    // applicationMenus(), so the form's own menu works without application menus.
    menuBar_.addSeparator(formWindow_.get(), menuName);
}
void Form::addMenu(const std::wstring& menuName) {
    menuBar_.addMenu(formWindow_.get(), menuName);
}
void Form::addMenuItem(const std::wstring& menuName, const std::wstring& itemText) {
    menuBar_.addItem(formWindow_.get(), menuName, itemText);
}
void Form::setMenuItemChecked(const std::wstring& menuName, const std::wstring& itemText, bool checked) {
    // An item of the main menu is addressed by its menu's name and its text together, whereas the
    // tray and context menu methods take the item text alone.
    menuBar_.setItemChecked(formWindow_.get(), menuName, itemText, checked);
}
void Form::setMenuItemEnabled(const std::wstring& menuName, const std::wstring& itemText, bool enabled) {
    menuBar_.setItemEnabled(formWindow_.get(), menuName, itemText, enabled);
}
void Form::setMenuItemVisible(const std::wstring& menuName, const std::wstring& itemText, bool visible) {
    menuBar_.setItemVisible(formWindow_.get(), menuName, itemText, visible);
}
void Form::removeMenu(const std::wstring& menuName) {
    menuBar_.removeMenu(formWindow_.get(), menuName);
}
void Form::removeMenuItem(const std::wstring& menuName, const std::wstring& itemText) {
    menuBar_.removeItem(formWindow_.get(), menuName, itemText);
}
void Form::setMenuHandlerMode(const std::wstring& mode) {
    // Only stores the text for menuMode to return; the menu bar is neither told nor rebuilt.
    mainMenuMode = mode;
}

// --- tray icon ---

void Form::removeTrayIcon() {
    // The pointer is fetched and tested on each call, as in every tray and context method that
    // reaches the menus. With none, the call ends silently and the caller gets no sign of it.
    if (ApplicationMenus* menus = services_.applicationMenus()) {
        menus->trayIcon().remove();
    }
}
void Form::setTrayIcon(const std::wstring& iconPath) {
    if (ApplicationMenus* menus = services_.applicationMenus()) {
        // Every form of the application reaches the same icon, so the last call wins: if one form
        // sets a.ico and another then sets b.ico, b.ico is the one requested last for both.
        menus->trayIcon().setIcon(iconPath);
    }
}
void Form::showBalloon(const std::wstring& title, const std::wstring& text, const std::wstring& type,
                       std::int32_t timeoutMs, const std::wstring& clickFunction) {
    if (ApplicationMenus* menus = services_.applicationMenus()) {
        menus->trayIcon().showBalloon(title, text, type, timeoutMs, clickFunction);
    }
}
void Form::showTrayIcon() {
    if (ApplicationMenus* menus = services_.applicationMenus()) {
        // Showing goes through ApplicationMenus itself, while removing, the icon image, the hint
        // and the balloon go straight to trayIcon(). Keep the difference when adding a method
        // here.
        menus->showTrayIcon();
    }
}
void Form::setTrayIconHint(const std::wstring& hint) {
    if (ApplicationMenus* menus = services_.applicationMenus()) {
        menus->trayIcon().setHint(hint);
    }
}

// --- tray menu ---

void Form::addTrayMenuSeparator() {
    if (ApplicationMenus* menus = services_.applicationMenus()) {
        // Separators and items are added by ApplicationMenus, with the target menu as argument;
        // checking, enabling, hiding and removing are calls on the menu itself.
        menus->addSeparator(menus->trayMenu());
    }
}
void Form::addTrayMenuItem(const std::wstring& itemText) {
    if (ApplicationMenus* menus = services_.applicationMenus()) {
        menus->addItem(menus->trayMenu(), itemText);
    }
}
void Form::setTrayMenuItemChecked(const std::wstring& itemText, bool checked) {
    if (ApplicationMenus* menus = services_.applicationMenus()) {
        // The item text is the key, so the caller must pass the text the item is known by. Nothing
        // is returned, so a movie is not told whether an item matched.
        menus->trayMenu().setItemChecked(itemText, checked);
    }
}
void Form::setTrayMenuItemEnabled(const std::wstring& itemText, bool enabled) {
    if (ApplicationMenus* menus = services_.applicationMenus()) {
        menus->trayMenu().setItemEnabled(itemText, enabled);
    }
}
void Form::setTrayMenuItemVisible(const std::wstring& itemText, bool visible) {
    if (ApplicationMenus* menus = services_.applicationMenus()) {
        menus->trayMenu().setItemVisible(itemText, visible);
    }
}
void Form::removeTrayMenuItem(const std::wstring& itemText) {
    if (ApplicationMenus* menus = services_.applicationMenus()) {
        menus->trayMenu().removeItem(itemText);
    }
}
void Form::setTrayMenuHandlerMode(const std::wstring& mode) {
    // Stored without asking for applicationMenus(), so the mode is kept and menuMode returns it
    // even where there is no tray menu. It is a different text from the one setAppTrayMenuMode
    // writes.
    menuModes_.tray = mode;
}

// --- context menu ---

void Form::disableContextMenu() {
    if (ApplicationMenus* menus = services_.applicationMenus()) {
        // onPlayerRightButtonUp does not look at this switch and calls showContextMenu either way,
        // so its effect lies inside ApplicationMenus.
        menus->setContextMenuEnabled(false);
    }
}
void Form::enableContextMenu() {
    if (ApplicationMenus* menus = services_.applicationMenus()) {
        menus->setContextMenuEnabled(true);
    }
}
void Form::addContextMenuSeparator() {
    if (ApplicationMenus* menus = services_.applicationMenus()) {
        menus->addSeparator(menus->contextMenu());
    }
}
void Form::addContextMenuItem(const std::wstring& itemText) {
    if (ApplicationMenus* menus = services_.applicationMenus()) {
        menus->addItem(menus->contextMenu(), itemText);
    }
}
void Form::setContextMenuItemChecked(const std::wstring& itemText, bool checked) {
    if (ApplicationMenus* menus = services_.applicationMenus()) {
        menus->contextMenu().setItemChecked(itemText, checked);
    }
}
void Form::setContextMenuItemEnabled(const std::wstring& itemText, bool enabled) {
    if (ApplicationMenus* menus = services_.applicationMenus()) {
        menus->contextMenu().setItemEnabled(itemText, enabled);
    }
}
void Form::setContextMenuItemVisible(const std::wstring& itemText, bool visible) {
    if (ApplicationMenus* menus = services_.applicationMenus()) {
        menus->contextMenu().setItemVisible(itemText, visible);
    }
}
void Form::removeContextMenuItem(const std::wstring& itemText) {
    if (ApplicationMenus* menus = services_.applicationMenus()) {
        menus->contextMenu().removeItem(itemText);
    }
}
void Form::setContextMenuHandlerMode(const std::wstring& mode) {
    // Kept apart from the tray mode, so setting one of the two leaves the other as it was.
    menuModes_.context = mode;
}

// --- application-wide mode texts: kept and returned only ---

const wchar_t* Form::getAppTrayMenuMode() {
    // The pointer leads into the application's own string: a later setAppTrayMenuMode from any
    // form may free or overwrite that buffer, so a caller that needs the text longer must copy it.
    return services_.appTrayMenuMode().c_str();
}
void Form::setAppTrayMenuMode(const std::wstring& mode) {
    // The service returns a reference, so this assignment changes the application's text itself,
    // and the next getAppTrayMenuMode on any form sees it.
    services_.appTrayMenuMode() = mode;
}
const wchar_t* Form::getAppContextMenuMode() {
    // Valid only until the context mode text is next assigned, as with the tray mode.
    return services_.appContextMenuMode().c_str();
}
void Form::setAppContextMenuMode(const std::wstring& mode) {
    services_.appContextMenuMode() = mode;
}

} // namespace vz
