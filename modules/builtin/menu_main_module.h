// pelk.Menu.Main: the calling form's menu bar, its drop-down menus and their items, and the
// action mode of its clicks (the manifest's `menuType`). Every method forwards to a form slot.
#pragma once

#include "modules/builtin/builtin_support.h"
#include "sdk/runtime_module.h"

#include <string>

namespace vz {

class FormInterface;

class MenuMainModule final : public RuntimeModule {
public:
    static MenuMainModule& instance();

    bool registerMethods() override;
    void tick() override {}

    std::wstring addMenu(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring addMenuItem(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring addMenuSeparator(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring setMenuItemChecked(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring setMenuItemEnabled(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring setMenuItemVisible(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring removeMenu(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring removeMenuItem(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring setmenuType(FormInterface& form, const builtin::Arguments& arguments);

private:
    MenuMainModule();
};

} // namespace vz
