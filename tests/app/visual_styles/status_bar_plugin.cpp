// A test plug-in reaching the form's status bar, which only plug-ins can: pelk.Extensions.StatusBar
//   show(text)   shows the calling form's status bar with the text
//   hide()       removes it
#include "sdk/form_interface.h"
#include "sdk/plugin_exports.h"
#include "sdk/runtime_module.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

class ShowMethod final : public vz::NamedRuntimeMethod {
public:
    ShowMethod() : NamedRuntimeMethod(L"show") {}
    const wchar_t* invoke(vz::FormInterface* form, const std::vector<std::wstring>& arguments) override {
        form->showStatusBar();
        form->setStatusText(arguments.empty() ? std::wstring() : arguments[0]);
        return setResult(L"true");
    }
};

class HideMethod final : public vz::NamedRuntimeMethod {
public:
    HideMethod() : NamedRuntimeMethod(L"hide") {}
    const wchar_t* invoke(vz::FormInterface* form, const std::vector<std::wstring>&) override {
        form->hideStatusBar();
        return setResult(L"true");
    }
};

class StatusBarModule final : public vz::RuntimeModule {
public:
    StatusBarModule() : RuntimeModule(L"VerudevIZ", L"1.0.0", L"pelk.Extensions.StatusBar") {}
    bool registerMethods() override {
        addMethod(std::make_unique<ShowMethod>());
        addMethod(std::make_unique<HideMethod>());
        return true;
    }
    void tick() override {}
};

// Lives as long as the library; the runtime never deletes it.
StatusBarModule module;

} // namespace

VZ_PLUGIN_EXPORT std::int32_t VZ_PLUGIN_CALL GetNumPlugins() {
    return 1;
}

VZ_PLUGIN_EXPORT vz::RuntimeModule* VZ_PLUGIN_CALL GetPluginInstance(std::int32_t index) {
    return index == 0 ? &module : nullptr;
}
