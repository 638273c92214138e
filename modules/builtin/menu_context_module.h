// pelk.Menu.Context: the application's context menu, shown when the user releases the right
// mouse button over a player; its items, its on/off switch and the action mode of its clicks on
// the calling form (the manifest's `menuType`). Every method forwards to a form slot.
#pragma once

#include "modules/builtin/builtin_support.h"
#include "sdk/runtime_module.h"

#include <string>

namespace vz {

class FormInterface;

class MenuContextModule final : public RuntimeModule {
public:
    static MenuContextModule& instance();

    bool registerMethods() override;
    void tick() override {}

    std::wstring addMenuItem(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring addMenuSeparator(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring setMenuItemChecked(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring setMenuItemEnabled(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring setMenuItemVisible(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring removeMenuItem(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring enableMenu(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring disableMenu(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring setmenuType(FormInterface& form, const builtin::Arguments& arguments);

private:
    MenuContextModule();
};

} // namespace vz
