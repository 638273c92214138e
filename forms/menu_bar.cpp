#include "forms/menu_bar.h"

#include "platform/trace.h"

namespace vz {

namespace {

// Keeps left, top and width; the height changes by `delta` (repaint).
void growWindow(HWND window, int delta) {
    RECT r{};
    if (window && GetWindowRect(window, &r)) {
        MoveWindow(window, r.left, r.top, r.right - r.left, r.bottom - r.top + delta, TRUE);
    }
}

} // namespace

void rebuildMenuFromRecords(const MenuItemTable& items) {
    MenuRebuildWalk walk;
    for (const auto& [id, record] : items.records()) {
        const HMENU popup = static_cast<HMENU>(record.parentMenu);
        switch (walk.next(record)) {
        case RebuildStep::AppendItem:
            AppendMenuW(popup, MF_STRING, static_cast<UINT_PTR>(id), record.text.c_str());
            break;
        case RebuildStep::AppendSeparator:
            // With its own id, so that it can be found by command like the items.
            AppendMenuW(popup, MF_SEPARATOR, static_cast<UINT_PTR>(id), nullptr);
            break;
        case RebuildStep::Skip:
            break;
        }
    }
    for (const auto& [id, record] : items.records()) {
        if (record.shown() && record.parentMenu && fitsCommandId(id)) {
            const HMENU popup = static_cast<HMENU>(record.parentMenu);
            CheckMenuItem(popup, static_cast<UINT>(id), MF_BYCOMMAND | record.checkFlags);
            EnableMenuItem(popup, static_cast<UINT>(id), MF_BYCOMMAND | record.enableFlags);
        }
    }
}

void clearPopupMenu(HMENU popup) {
    while (popup && GetMenuItemCount(popup) > 0) {
        if (!DeleteMenu(popup, 0, MF_BYPOSITION)) {
            break;
        }
    }
}

void MenuBar::windowDestroyed() noexcept {
    if (barOnWindow_) {
        // DestroyWindow destroyed the menu the window carried.
        (void)bar_.release();
        barOnWindow_ = false;
    }
}

void MenuBar::ensureBar(HWND window) {
    if (bar_) {
        return;
    }
    bar_.reset(CreateMenu());
    if (!bar_) {
        VZ_TRACE_LAST_ERROR(L"menu bar: create");
        return;
    }
    if (window && SetMenu(window, bar_.get())) {
        barOnWindow_ = true;
        // The window grows by the bar so that the client area, and the movie, keep their size.
        growWindow(window, GetSystemMetrics(SM_CYMENU));
    }
}

int MenuBar::findMenu(HMENU bar, const std::wstring& menuName) const {
    if (!bar) {
        return -1;
    }
    for (int position = 0; GetSubMenu(bar, position); ++position) {
        wchar_t caption[256] = {};
        GetMenuStringW(bar, static_cast<UINT>(position), caption, 256, MF_BYPOSITION);
        if (menuName == caption) {
            return position;
        }
    }
    return -1;
}

HMENU MenuBar::recordedPopup(HMENU bar, const std::wstring& menuName) const {
    if (menuNames_.count(menuName) == 0) {
        return nullptr;
    }
    const int position = findMenu(bar, menuName);
    return position < 0 ? nullptr : GetSubMenu(bar, position);
}

void MenuBar::addMenu(HWND window, const std::wstring& menuName) {
    ensureBar(window);
    if (!bar_) {
        return;
    }
    menuNames_[menuName] = nextMenuIndex_++;
    UniqueMenu popup(CreatePopupMenu());
    // Inserted as a pop-up item, the menu belongs to the bar and goes with it.
    if (popup && InsertMenuW(bar_.get(), static_cast<UINT>(-1), MF_BYPOSITION | MF_POPUP | MF_STRING,
                             reinterpret_cast<UINT_PTR>(popup.get()), menuName.c_str())) {
        (void)popup.release();
    }
    DrawMenuBar(window);
}

void MenuBar::addItem(HWND window, const std::wstring& menuName, const std::wstring& itemText) {
    ensureBar(window);
    const HMENU popup = recordedPopup(bar_.get(), menuName);
    if (popup) {
        const std::int32_t id = takeCommandId();
        items_.add(itemText, MenuKind::Main, popup, id);
        if (fitsCommandId(id)) {
            AppendMenuW(popup, MF_STRING, static_cast<UINT_PTR>(id), itemText.c_str());
        }
    }
    DrawMenuBar(window);
}

void MenuBar::addSeparator(HWND window, const std::wstring& menuName) {
    // Only a bar the window already carries; shown from the next rebuild.
    const HMENU popup = recordedPopup(window ? GetMenu(window) : nullptr, menuName);
    if (popup) {
        items_.add(kSeparatorText, MenuKind::Main, popup, takeCommandId(), true);
    }
    DrawMenuBar(window);
}

template <typename Change>
void MenuBar::changeItem(HWND window, const std::wstring& menuName, const std::wstring& itemText,
                         Change change) {
    ensureBar(window);
    if (recordedPopup(bar_.get(), menuName)) {
        if (MenuItemRecord* record = items_.findByText(itemText)) {
            change(*record);
        }
    }
    DrawMenuBar(window);
}

void MenuBar::setItemChecked(HWND window, const std::wstring& menuName, const std::wstring& itemText,
                             bool checked) {
    changeItem(window, menuName, itemText, [checked](MenuItemRecord& r) {
        r.checkFlags = checked ? kMenuCheckedFlags : kMenuUncheckedFlags;
    });
}

void MenuBar::setItemEnabled(HWND window, const std::wstring& menuName, const std::wstring& itemText,
                             bool enabled) {
    changeItem(window, menuName, itemText, [enabled](MenuItemRecord& r) {
        r.enableFlags = enabled ? kMenuEnabledFlags : kMenuGrayedFlags;
    });
}

void MenuBar::setItemVisible(HWND window, const std::wstring& menuName, const std::wstring& itemText,
                             bool visible) {
    changeItem(window, menuName, itemText, [visible](MenuItemRecord& r) { r.visible = visible; });
}

void MenuBar::removeItem(HWND window, const std::wstring& menuName, const std::wstring& itemText) {
    ensureBar(window);
    if (recordedPopup(bar_.get(), menuName)) {
        if (const MenuItemRecord* record = items_.findByText(itemText)) {
            // Its item leaves the pop-up at the next rebuild, which empties it first.
            items_.erase(record->commandId);
        }
    }
    DrawMenuBar(window);
}

void MenuBar::removeMenu(HWND window, const std::wstring& menuName) {
    ensureBar(window);
    if (bar_ && menuNames_.count(menuName) != 0) {
        const int position = findMenu(bar_.get(), menuName);
        if (position >= 0) {
            const HMENU popup = GetSubMenu(bar_.get(), position);
            // Its items can never show again (and the handle could be handed out again to another
            // menu): their records go with it, or a movie that rebuilds its menus would make the
            // table grow without end.
            items_.eraseIn(popup);
            DeleteMenu(bar_.get(), static_cast<UINT>(position), MF_BYPOSITION);
        }
        menuNames_.erase(menuName);
        if (menuNames_.empty()) {
            growWindow(window, -GetSystemMetrics(SM_CYMENU));
            if (barOnWindow_) {
                SetMenu(window, nullptr);
                barOnWindow_ = false;
            }
            bar_.reset();
        }
    }
    DrawMenuBar(window);
}

void MenuBar::rebuild(HWND window) {
    // Every pop-up of the bar is emptied, not only the recorded ids: separators and items of
    // any id leave no trace from one opening to the next.
    if (bar_) {
        for (int position = 0; GetSubMenu(bar_.get(), position); ++position) {
            clearPopupMenu(GetSubMenu(bar_.get(), position));
        }
    }
    rebuildMenuFromRecords(items_);
    DrawMenuBar(window);
    traceText(L"WM_INITMENU\n");
}

} // namespace vz
