// What choosing a menu item does in the movie: the structured menu-click event, then the form's
// action mode for the menu's kind ("function": the handler call; "variable": the movie variable
// "menu_" + item name set to "true"; "frame": the root timeline goes to the item name's label;
// any other mode: nothing more). Portable: works on any FormInterface.
#pragma once

#include "forms/menu_items.h"

#include <string>

namespace vz {

class FormInterface;

// "MenuClick_", "ContextMenuClick_" or "TrayMenuClick_" followed by the item name.
std::wstring menuClickEventType(MenuKind kind, const std::wstring& caption);

// Raises the click of `record` on `form` with the action `mode`.
void deliverMenuClick(FormInterface& form, const MenuItemRecord& record, const std::wstring& mode);

} // namespace vz
