// A form's main menu: the menu bar on its window, the named drop-down menus and their item
// records. The bar is made by the first operation that needs it and goes when its last menu is
// removed; the window grows and shrinks by the bar's height so the client area keeps its size.
#pragma once

#include "forms/menu_items.h"
#include "platform/win_handles.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>

namespace vz {

class MenuBar {
public:
    // The form's command id counter: main-menu items of this form, and tray and context items
    // when this is the main form.
    std::int32_t takeCommandId() noexcept { return nextCommandId_++; }

    void addMenu(HWND window, const std::wstring& menuName);
    void addItem(HWND window, const std::wstring& menuName, const std::wstring& itemText);
    void addSeparator(HWND window, const std::wstring& menuName);
    void setItemChecked(HWND window, const std::wstring& menuName, const std::wstring& itemText,
                        bool checked);
    void setItemEnabled(HWND window, const std::wstring& menuName, const std::wstring& itemText,
                        bool enabled);
    void setItemVisible(HWND window, const std::wstring& menuName, const std::wstring& itemText,
                        bool visible);
    void removeItem(HWND window, const std::wstring& menuName, const std::wstring& itemText);
    void removeMenu(HWND window, const std::wstring& menuName);

    // WM_INITMENU: the real menus are rebuilt from the records.
    void rebuild(HWND window);

    HMENU handle() const noexcept { return bar_.get(); }
    const MenuItemTable& items() const noexcept { return items_; }
    // The window destroyed the bar it carried.
    void windowDestroyed() noexcept;

private:
    void ensureBar(HWND window);
    // The pop-up of a recorded menu name found on the bar, or null.
    HMENU recordedPopup(HMENU bar, const std::wstring& menuName) const;
    // Position of the first pop-up captioned `menuName`, or -1.
    int findMenu(HMENU bar, const std::wstring& menuName) const;
    template <typename Change>
    void changeItem(HWND window, const std::wstring& menuName, const std::wstring& itemText, Change change);

    // Owned until SetMenu hands it to the window; kept here as the form's record of it either way.
    UniqueMenu bar_;
    bool barOnWindow_ = false;
    std::map<std::wstring, std::int32_t> menuNames_;
    std::int32_t nextMenuIndex_ = 0;
    std::int32_t nextCommandId_ = 0;
    MenuItemTable items_;
};

// Appends the shown records of `items` to their pop-up menus in id order, then applies their
// check and enable flags. The pop-ups are emptied first (clearPopupMenu).
void rebuildMenuFromRecords(const MenuItemTable& items);
// Deletes every item of a pop-up menu (sub-menus included).
void clearPopupMenu(HMENU popup);

} // namespace vz
