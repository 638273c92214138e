// One of the application's two pop-up menus (the tray menu and the context menu): a holder menu
// made at start-up that owns one pop-up, the item records, and showing the pop-up at a point.
// Command ids come from the main form's counter, so they never clash with its main menu.
#pragma once

#include "forms/menu_items.h"
#include "platform/win_handles.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace vz {

class PopupMenu {
public:
    explicit PopupMenu(MenuKind kind) : kind_(kind) {}

    // The holder menu and its pop-up; false when either could not be made.
    bool create();

    void addItem(const std::wstring& itemText, std::int32_t commandId);
    void addSeparator(std::int32_t commandId);
    void setItemChecked(const std::wstring& itemText, bool checked);
    void setItemEnabled(const std::wstring& itemText, bool enabled);
    void setItemVisible(const std::wstring& itemText, bool visible);
    void removeItem(const std::wstring& itemText);

    // Empties the pop-up and appends the shown records again.
    void rebuild();
    // Rebuilds, brings `owner` to the foreground (without it the menu would not close when the
    // user clicks elsewhere) and tracks the menu at the screen point; the choice reaches `owner`
    // as WM_COMMAND. Runs a modal loop: movie calls are served meanwhile.
    void track(HWND owner, POINT at);

    MenuKind kind() const noexcept { return kind_; }
    HMENU popup() const noexcept { return popup_; }
    const MenuItemTable& items() const noexcept { return items_; }

private:
    MenuKind kind_;
    UniqueMenu holder_;
    // Owned by the holder menu.
    HMENU popup_ = nullptr;
    MenuItemTable items_;
};

} // namespace vz
