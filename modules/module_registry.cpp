#include "modules/module_registry.h"

#include "bridge/wire_format.h"

#ifdef _WIN32
#include "platform/message_box.h"
#endif

namespace vz {

ModuleRegistry& ModuleRegistry::instance() {
    static ModuleRegistry registry;
    return registry;
}

ModuleRegistry::ModuleRegistry() = default;
ModuleRegistry::~ModuleRegistry() = default;

bool ModuleRegistry::addModule(const std::wstring& name, RuntimeModule* module) {
    return modules_.try_emplace(name, module).second;
}

std::optional<RuntimeModule*> ModuleRegistry::findModule(const std::wstring& name) const {
    auto it = modules_.find(name);
    if (it == modules_.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::vector<std::wstring> ModuleRegistry::moduleNames() const {
    std::vector<std::wstring> names;
    names.reserve(modules_.size());
    for (const auto& entry : modules_) {
        names.push_back(entry.first);
    }
    return names;
}

FormInterface* ModuleRegistry::findForm(std::int32_t id) const {
    return formDirectory_ ? formDirectory_->findForm(id) : nullptr;
}

std::vector<FormInterface*> ModuleRegistry::forms() const {
    return formDirectory_ ? formDirectory_->reachableForms() : std::vector<FormInterface*>{};
}

std::wstring moduleNotFoundText(const std::wstring& moduleName) {
    return L"Error: couldn't locate runtime module: " + moduleName;
}

std::wstring methodNotFoundText(const std::wstring& methodName, const std::wstring& moduleName) {
    return L"Error: couldn't locate method '" + methodName + L"' in runtime module: " + moduleName;
}

std::wstring ModuleRegistry::dispatch(const std::wstring& name, const std::wstring& formIdText,
                                      const std::wstring& paramText) {
    const std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos) {
        return {};
    }
    std::wstring& moduleName = moduleNameScratch_;
    std::wstring& methodName = methodNameScratch_;
    moduleName.assign(name, 0, dot);
    methodName.assign(name, dot + 1);

    auto moduleEntry = modules_.find(moduleName);
    if (moduleEntry == modules_.end()) {
        reportError(moduleNotFoundText(moduleName));
        return {};
    }
    RuntimeModule* module = moduleEntry->second;
    if (module == nullptr) {
        return {};
    }
    RuntimeMethod* method = module->findMethod(methodName);
    if (method == nullptr) {
        reportError(methodNotFoundText(methodName, moduleName));
        return {};
    }
    const std::vector<std::wstring> arguments = decodeArguments(paramText);
    FormInterface* form = findForm(decimalToInt(formIdText));
    if (form == nullptr) {
        return {};
    }
    // Copied at once: a nested call of the same method (a modal loop inside it) overwrites it.
    const wchar_t* result = method->invoke(form, arguments);
    return result != nullptr ? std::wstring(result) : std::wstring();
}

bool ModuleRegistry::registerModules(const std::vector<RuntimeModule*>& modulesInOrder) {
    for (RuntimeModule* module : modulesInOrder) {
        if (module == nullptr || !module->registerMethods()) {
            return false;
        }
        addModule(module->name, module);
    }
    return true;
}

void ModuleRegistry::stopCommandThread() {
    if (commandThreadStopper_) {
        auto stopper = std::move(commandThreadStopper_);
        commandThreadStopper_ = nullptr;
        stopper();
    }
}

void ModuleRegistry::tickModules() {
    if (!tickEnabled.load()) {
        return;
    }
    // No lock: the table does not change between the end of start-up and the thread's stop.
    for (const auto& entry : modules_) {
        if (entry.second != nullptr) {
            entry.second->tick();
        }
    }
}

void ModuleRegistry::shutdown() {
    stopCommandThread();
    tickEnabled = false;
    for (std::unique_ptr<PluginLibrary>& plugin : plugins_) {
        for (RuntimeModule* module : plugin->modules()) {
            if (module != nullptr) {
                module->releaseMethods();
            }
        }
        plugin.reset(); // unloads the library
    }
    plugins_.clear();
    modules_.clear();
    // Movies reach no form any more: the application is destroying them.
    formDirectory_ = nullptr;
}

void ModuleRegistry::setErrorReporter(ErrorReporter reporter) {
    errorReporter_ = std::move(reporter);
}

void ModuleRegistry::reportError(const std::wstring& text) {
    if (errorReporter_) {
        errorReporter_(text);
        return;
    }
#ifdef _WIN32
    // Modal, owned by the desktop: the movie's call returns once the user has dismissed it.
    MessageBoxHelper::instance().show(text, L"RUNTIME ERROR", kMessageBoxWarningOk, nullptr);
#endif
}

} // namespace vz
