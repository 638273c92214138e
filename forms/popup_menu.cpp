#include "forms/popup_menu.h"

#include "forms/menu_bar.h"

namespace vz {

bool PopupMenu::create() {
    holder_.reset(CreateMenu());
    UniqueMenu popup(CreatePopupMenu());
    if (!holder_ || !popup) {
        return false;
    }
    // Appended as a pop-up item, the menu belongs to the holder and goes with it.
    if (!AppendMenuW(holder_.get(), MF_POPUP, reinterpret_cast<UINT_PTR>(popup.get()), L"")) {
        return false;
    }
    popup_ = popup.release();
    return true;
}

void PopupMenu::addItem(const std::wstring& itemText, std::int32_t commandId) {
    items_.add(itemText, kind_, popup_, commandId);
}

void PopupMenu::addSeparator(std::int32_t commandId) {
    items_.add(kSeparatorText, kind_, popup_, commandId, true);
}

void PopupMenu::setItemChecked(const std::wstring& itemText, bool checked) {
    if (MenuItemRecord* record = items_.findByText(itemText)) {
        record->checkFlags = checked ? kMenuCheckedFlags : kMenuUncheckedFlags;
    }
}

void PopupMenu::setItemEnabled(const std::wstring& itemText, bool enabled) {
    if (MenuItemRecord* record = items_.findByText(itemText)) {
        record->enableFlags = enabled ? kMenuEnabledFlags : kMenuGrayedFlags;
    }
}

void PopupMenu::setItemVisible(const std::wstring& itemText, bool visible) {
    if (MenuItemRecord* record = items_.findByText(itemText)) {
        record->visible = visible;
    }
}

void PopupMenu::removeItem(const std::wstring& itemText) {
    if (const MenuItemRecord* record = items_.findByText(itemText)) {
        // Its item leaves the pop-up when the menu is next shown, which rebuilds it from scratch.
        items_.erase(record->commandId);
    }
}

void PopupMenu::rebuild() {
    clearPopupMenu(popup_);
    rebuildMenuFromRecords(items_);
}

void PopupMenu::track(HWND owner, POINT at) {
    if (!popup_) {
        return;
    }
    rebuild();
    SetForegroundWindow(owner);
    TrackPopupMenu(popup_, TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr);
    // A message after the menu closes lets the shell give the focus back properly.
    PostMessageW(owner, WM_USER, 0, 0);
}

} // namespace vz
