/*
 * Sends a movie's call to a module method and takes the plug-ins down without unloading code that
 * is still running. A call passes the module table, the module's own method lookup and the form
 * table before its arguments are decoded into the list for the current nesting depth. That depth
 * also ties calls to shutdown: at depth 0 `shutdown` releases at once, otherwise it leaves a flag
 * that the outermost call acts on.
 */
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

namespace {

// An argument list holding more than this many characters of buffers gives them back after its
// call: one large argument (a file's content) is not kept for the rest of the run.
constexpr std::size_t kKeptArgumentCapacity = 16 * 1024;

// Counts a dispatch nesting level for as long as the method runs.
class DispatchLevel {
public:
    explicit DispatchLevel(std::size_t& depth) : depth_(depth) { ++depth_; }
    ~DispatchLevel() { --depth_; }
    DispatchLevel(const DispatchLevel&) = delete;
    DispatchLevel& operator=(const DispatchLevel&) = delete;

private:
    std::size_t& depth_;
};

// Adds up capacity, not length, since a string now holding a short text may still keep a big
// buffer. One argument of 20000 characters exceeds the limit of 16384; swapping with an empty
// vector then gives back the list's own storage too, which `clear` would keep.
void releaseLargeBuffers(std::vector<std::wstring>& arguments) {
    std::size_t capacity = 0;
    for (const std::wstring& argument : arguments) {
        capacity += argument.capacity();
    }
    if (capacity > kKeptArgumentCapacity) {
        std::vector<std::wstring>().swap(arguments);
    }
}

} // namespace

std::wstring ModuleRegistry::dispatch(std::wstring_view name, std::wstring_view formIdText,
                                      std::wstring_view paramText) {
    return std::wstring(dispatchUncopied(name, decimalToInt(formIdText), paramText));
}

std::wstring_view ModuleRegistry::dispatchUncopied(std::wstring_view name, std::int32_t formId,
                                                   std::wstring_view paramText) {
    // Splitting at the last dot lets a module name hold dots itself:
    // `pelk.Application.Timer.start` gives module `pelk.Application.Timer` and method `start`. A
    // name without a dot gives the empty result and shows no error.
    const std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring_view::npos) {
        return {};
    }
    const std::wstring_view moduleName = name.substr(0, dot);
    const std::wstring_view methodName = name.substr(dot + 1);

    auto moduleEntry = modules_.find(moduleName);
    if (moduleEntry == modules_.end()) {
        reportError(moduleNotFoundText(std::wstring(moduleName)));
        return {};
    }
    RuntimeModule* module = moduleEntry->second;
    if (module == nullptr) {
        return {};
    }
    RuntimeMethod* method = module->findMethod(methodName);
    if (method == nullptr) {
        reportError(methodNotFoundText(std::wstring(methodName), moduleEntry->first));
        return {};
    }
    FormInterface* form = findForm(formId);
    // Unlike a missing module or method, an unknown form is not reported. While no form table is
    // set, no call gets past this point.
    if (form == nullptr) {
        return {};
    }
    // Depth 0 uses list 0; a call made from inside that method finds depth 1 and, the first time,
    // adds list 1. Depth grows by one per level, so one new list is enough.
    if (dispatchDepth_ == argumentLevels_.size()) {
        argumentLevels_.push_back(std::make_unique<std::vector<std::wstring>>());
    }
    std::vector<std::wstring>& arguments = *argumentLevels_[dispatchDepth_];
    decodeArgumentsInto(paramText, arguments);
    const wchar_t* result = nullptr;
    {
        // Nested dispatches made by the method decode into the next level's list.
        DispatchLevel level(dispatchDepth_);
        result = method->invoke(form, arguments);
    }
    releaseLargeBuffers(arguments);
    // The inner block has closed, so the depth is 0 only for the outermost call; a nested call
    // still sees 1 or more and leaves the flag standing.
    if (shutdownPending_ && dispatchDepth_ == 0) {
        resultAfterShutdown_.assign(result != nullptr ? result : L"");
        shutdownPending_ = false;
        releasePluginsAndModules();
        return resultAfterShutdown_;
    }
    return result != nullptr ? std::wstring_view(result) : std::wstring_view();
}

bool ModuleRegistry::registerModules(const std::vector<RuntimeModule*>& modulesInOrder) {
    for (RuntimeModule* module : modulesInOrder) {
        // Methods are registered before the module enters the table, so one that refuses is not
        // added. Those added before it stay.
        if (module == nullptr || !module->registerMethods()) {
            return false;
        }
        addModule(module->name, module);
    }
    return true;
}

void ModuleRegistry::stopCommandThread() {
    if (commandThreadStopper_) {
        // The member is emptied before the call, so a second stop, even one made from within the
        // stopper, does nothing. A moved-from function has no defined content, hence the explicit
        // null.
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
    // Comes first because the thread walks the module table without a lock and calls into plug-in
    // modules, which are released further down.
    stopCommandThread();
    tickEnabled = false;
    // Movies reach no form any more: the application is destroying them.
    formDirectory_ = nullptr;
    if (dispatchDepth_ > 0) {
        shutdownPending_ = true;
        return;
    }
    releasePluginsAndModules();
}

void ModuleRegistry::releasePluginsAndModules() {
    // Methods are released while the library holding their code is still loaded. The module table
    // keeps its pointers to these modules until it is cleared below, so nothing may look one up in
    // between.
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
