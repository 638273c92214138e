// pelk.Menu.Tray: the application's tray icon (shown, removed, its picture and hint, balloon
// tips), the tray menu's items and the action mode of its clicks on the calling form (the
// manifest's `menuType` and `iconHint`). Every method forwards to a form slot.
#pragma once

#include "modules/builtin/builtin_support.h"
#include "sdk/runtime_module.h"

#include <string>

namespace vz {

class FormInterface;

class MenuTrayModule final : public RuntimeModule {
public:
    static MenuTrayModule& instance();

    bool registerMethods() override;
    void tick() override {}

    std::wstring addMenuItem(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring addMenuSeparator(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring setMenuItemChecked(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring setMenuItemEnabled(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring setMenuItemVisible(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring removeMenuItem(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring showTrayIcon(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring removeTrayIcon(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring setTrayIcon(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring seticonHint(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring showBalloon(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring setmenuType(FormInterface& form, const builtin::Arguments& arguments);

private:
    MenuTrayModule();
};

} // namespace vz
