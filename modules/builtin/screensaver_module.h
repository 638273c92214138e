// pelk.Application.Screensaver: each form's movie chooses whether a key press, or a mouse
// movement or click, ends the screen saver. Registered only in screensaver mode; the input
// rules themselves are in screensaver_rules.h.
#pragma once

#include "modules/builtin/builtin_support.h"
#include "sdk/runtime_module.h"

#include <string>

namespace vz {

class FormInterface;

class ScreensaverModule final : public RuntimeModule {
public:
    static ScreensaverModule& instance();

    bool registerMethods() override;
    void tick() override {}

    std::wstring mouseMoveExits(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring keyPressExits(FormInterface& form, const builtin::Arguments& arguments);

private:
    ScreensaverModule();
};

} // namespace vz
