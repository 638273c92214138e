/*
 * Routes menu and tray events between the main form, the two pop-up menus and the tray icon. Items
 * and separators take their ids from the main form, and a later WM_COMMAND is matched by id
 * against the tables and delivered as clicks on the form that received it. Tray notifications open
 * the tray menu, restore the form or call the balloon's movie function. The pop-ups, new items and
 * the tray icon depend on the main form pointer and do nothing without it.
 */
#include "forms/application_menus.h"

#include "forms/form.h"
#include "forms/menu_click.h"

#include <vector>

namespace vz {

namespace {

POINT cursorPosition() {
    POINT at{};
    GetCursorPos(&at);
    return at;
}

} // namespace

bool ApplicationMenus::create() {
    // Both results are stored before they are combined, so a failed tray menu does not stop the
    // context menu from being made.
    const bool tray = trayMenu_.create();
    const bool context = contextMenu_.create();
    return tray && context;
}

void ApplicationMenus::addItem(PopupMenu& menu, const std::wstring& itemText) {
    if (mainForm_) {
        menu.addItem(itemText, mainForm_->takeCommandId());
    }
}

void ApplicationMenus::addSeparator(PopupMenu& menu) {
    if (mainForm_) {
        menu.addSeparator(mainForm_->takeCommandId());
    }
}

void ApplicationMenus::showTrayMenu(POINT at) {
    if (mainForm_ && mainForm_->getWindow()) {
        trayMenu_.track(mainForm_->getWindow(), at);
    }
}

void ApplicationMenus::showContextMenu(POINT at) {
    // The on/off switch governs this pop-up only; the tray menu opens whatever its state.
    if (contextMenuEnabled_ && mainForm_ && mainForm_->getWindow()) {
        contextMenu_.track(mainForm_->getWindow(), at);
    }
}

void ApplicationMenus::handleMenuCommand(Form& form, WPARAM wParam) {
    if (!fitsCommandId(static_cast<std::int64_t>(wParam))) {
        return;
    }
    const auto id = static_cast<std::int32_t>(LOWORD(wParam));
    // Copies first: a movie's handler may add items or change the tables while it runs.
    std::vector<MenuItemRecord> clicked;
    // Each table yields at most one record, so one command gives up to three clicks, delivered in
    // this order.
    for (const MenuItemTable* table : {&form.mainMenuItems(), &trayMenu_.items(), &contextMenu_.items()}) {
        if (const MenuItemRecord* record = table->findById(id)) {
            clicked.push_back(*record);
        }
    }
    for (const MenuItemRecord& record : clicked) {
        // The mode is read just before each delivery, so a change made by an earlier handler
        // counts for the next click.
        deliverMenuClick(form, record, form.menuMode(record.kind));
    }
}

void ApplicationMenus::handleTrayNotification(Form& form, WPARAM wParam, LPARAM lParam) {
    if (&form == mainForm_ && wParam == kTrayIconId) {
        switch (static_cast<UINT>(lParam)) {
        case WM_CONTEXTMENU:
            showTrayMenu(cursorPosition());
            break;
        case WM_RBUTTONDOWN:
            // Under the current protocol the same click also brings WM_CONTEXTMENU: one menu.
            if (!trayIcon_.versionAccepted()) {
                showTrayMenu(cursorPosition());
            }
            break;
        case WM_LBUTTONDBLCLK:
            // The form-restore event comes with it; the icon stays in the tray.
            SendMessageW(form.getWindow(), WM_SYSCOMMAND, SC_RESTORE, 0);
            break;
        default:
            break;
        }
    }
    if (static_cast<UINT>(lParam) == NIN_BALLOONUSERCLICK) {
        form.callMovieFunction(trayIcon_.balloonFunction(), L"", L"");
    }
}

void ApplicationMenus::setTrayIconSource(std::vector<std::uint8_t> projectIcon, std::wstring iconFile,
                                         HICON fallback) {
    // Only stored here; the values are used when showTrayIcon runs.
    projectIcon_ = std::move(projectIcon);
    iconFile_ = std::move(iconFile);
    fallbackIcon_ = fallback;
}

bool ApplicationMenus::showTrayIcon() {
    if (!mainForm_) {
        return false;
    }
    return trayIcon_.show(mainForm_->getWindow(), projectIcon_, iconFile_, fallbackIcon_);
}

bool ApplicationMenus::minimizeToTray() {
    if (!mainForm_) {
        return false;
    }
    const HWND window = mainForm_->getWindow();
    // The icon must be in place before the window is hidden: on refusal the form stays as it was,
    // still within the user's reach.
    if (!trayIcon_.addForMinimize(window, fallbackIcon_)) {
        MessageBoxW(GetDesktopWindow(), L"Unable to Set Tray Icon", L"ERROR", MB_OK);
        return false;
    }
    ShowWindow(window, SW_MINIMIZE);
    ShowWindow(window, SW_HIDE);
    return true;
}

} // namespace vz
