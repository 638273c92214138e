// What the application keeps of menus and the tray for all its forms: the tray menu, the context
// menu, the tray icon and the context menu's on/off switch. The application object owns one;
// forms reach it through FormServices. The main form is the source of the tray and context
// command ids, owns the pop-up menus while they are shown and receives the tray's messages.
#pragma once

#include "forms/popup_menu.h"
#include "forms/tray_icon.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vz {

class Form;

class ApplicationMenus {
public:
    explicit ApplicationMenus(ShellNotifyPort& shell = systemShellNotify()) : trayIcon_(shell) {}

    // The two holder menus; false when either could not be made.
    bool create();
    // Set once the main form exists; cleared before the forms go.
    void setMainForm(Form* mainForm) noexcept { mainForm_ = mainForm; }
    Form* mainForm() const noexcept { return mainForm_; }

    PopupMenu& trayMenu() noexcept { return trayMenu_; }
    PopupMenu& contextMenu() noexcept { return contextMenu_; }
    TrayIcon& trayIcon() noexcept { return trayIcon_; }
    bool contextMenuEnabled() const noexcept { return contextMenuEnabled_; }
    void setContextMenuEnabled(bool enabled) noexcept { contextMenuEnabled_ = enabled; }

    // Where the tray icon's picture comes from: the project's icon file bytes, written to
    // `iconFile` while they are loaded, else `fallback` (the executable's icon, not owned).
    void setTrayIconSource(std::vector<std::uint8_t> projectIcon, std::wstring iconFile, HICON fallback);
    // showTrayIcon: the icon in the tray for the main form's window.
    bool showTrayIcon();

    // Adds an item or a separator with the next id of the main form (nothing without one).
    void addItem(PopupMenu& menu, const std::wstring& itemText);
    void addSeparator(PopupMenu& menu);

    // The pop-ups at a screen point, owned by the main form's window.
    void showTrayMenu(POINT at);
    void showContextMenu(POINT at);
    // WM_COMMAND on `form`: the main menu of the form, then the tray menu, then the context menu;
    // every table that holds the id gives a click on `form`.
    void handleMenuCommand(Form& form, WPARAM wParam);
    // The tray's callback message on `form`'s window.
    void handleTrayNotification(Form& form, WPARAM wParam, LPARAM lParam);
    // Minimise to the tray: the icon is added (or updated) and the main form hidden; false (after
    // telling the user) when the shell refused.
    bool minimizeToTray();

private:
    PopupMenu trayMenu_{MenuKind::Tray};
    PopupMenu contextMenu_{MenuKind::Context};
    TrayIcon trayIcon_;
    bool contextMenuEnabled_ = true;
    std::vector<std::uint8_t> projectIcon_;
    std::wstring iconFile_;
    HICON fallbackIcon_ = nullptr;
    Form* mainForm_ = nullptr;
};

} // namespace vz
