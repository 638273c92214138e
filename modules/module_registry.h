// The process-wide registry: module names to modules (not owned), the forms through the
// application's form table (FormDirectory), the plug-in libraries (owned), the command thread and
// the dispatch of a movie's call to a module method. Every table
// change and every dispatch runs on the user-interface thread; the command thread only reads
// `tickEnabled` and walks the module table once it no longer changes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/form_directory.h"
#include "modules/plugin_library.h"
#include "sdk/runtime_module.h"

namespace vz {

class FormInterface;
class DisplayModeManager;
class PluginHost;

class ModuleRegistry {
public:
    // Shows a dispatch error to the user ("RUNTIME ERROR" box in the runtime).
    using ErrorReporter = std::function<void(const std::wstring& text)>;

    // The registry, created on first use and kept until process exit.
    static ModuleRegistry& instance();

    ModuleRegistry();
    ~ModuleRegistry();
    ModuleRegistry(const ModuleRegistry&) = delete;
    ModuleRegistry& operator=(const ModuleRegistry&) = delete;

    // Inserts the pair; an existing name keeps its first module. Gives true when inserted.
    // A null module is allowed: its name then answers every call with the empty result.
    bool addModule(const std::wstring& name, RuntimeModule* module);
    // The module entry: nothing when the name is absent, a null pointer for a name registered
    // without an object.
    std::optional<RuntimeModule*> findModule(const std::wstring& name) const;
    // Every module name in name order (the class manifest lists the extension modules).
    std::vector<std::wstring> moduleNames() const;
    const std::map<std::wstring, RuntimeModule*, std::less<>>& modules() const { return modules_; }

    // The application's form table; null (no form reachable) until one is set.
    void setFormDirectory(const FormDirectory* directory) { formDirectory_ = directory; }
    const FormDirectory* formDirectory() const { return formDirectory_; }
    // The form movies reach under the id, or null.
    FormInterface* findForm(std::int32_t id) const;
    // Every form movies can reach, in id order.
    std::vector<FormInterface*> forms() const;

    // The result text of a call that is not a start-up request: name split at its last dot,
    // module and method looked up (a missing one is reported through the error reporter), the
    // arguments decoded and the method invoked for the form of `formIdText` when it exists.
    std::wstring dispatch(std::wstring_view name, std::wstring_view formIdText, std::wstring_view paramText);
    // The same call for the form id already read from its text, giving the method's own result
    // text uncopied: valid until that method runs again, so the caller uses it before it makes
    // another call. The two texts are read only before the method runs (the method may make a
    // nested call that reuses their storage).
    std::wstring_view dispatchUncopied(std::wstring_view name, std::int32_t formId,
                                       std::wstring_view paramText);

    // Registers modules in order: `registerMethods` of each (false stops and gives false), then
    // `addModule` under the module's own name.
    bool registerModules(const std::vector<RuntimeModule*>& modulesInOrder);
    // Registers the built-in modules of the project's run mode (Kiosk only in kiosk mode,
    // Screensaver only in screensaver mode). Defined with the built-in modules
    // (modules/builtin/built_in_modules.cpp), which programs calling it link.
    bool registerBuiltInModules(bool kioskMode, bool screensaverMode);

    // Loads one plug-in library and registers its modules in index order (each registers its
    // methods, gets `host` and is added under its own name). A library that cannot be loaded,
    // lacks an export, hands out a null module or has a module refusing to register gives false:
    // its modules already added are taken out again and the library is unloaded.
    bool loadPlugin(const std::wstring& path);
    std::size_t pluginCount() const { return plugins_.size(); }
    // How libraries are loaded (the system's loader unless a test sets another).
    void setLibraryLoader(LibraryLoader* loader) { libraryLoader_ = loader; }
    // What plug-in modules find in their `host` member; null until the application sets it.
    void setPluginHost(PluginHost* host) { pluginHost_ = host; }
    PluginHost* pluginHost() const { return pluginHost_; }

    // Loads every "*.pelkd" file of `folder` in the order the file system lists them and starts
    // the command thread. False when the folder holds none, when one fails (the rest are not
    // tried; those loaded before it stay) or when the thread cannot be made. Windows builds.
    bool start(const std::wstring& folder);

    // What stops the command thread; installed by whoever starts it.
    void setCommandThreadStopper(std::function<void()> stopper) {
        commandThreadStopper_ = std::move(stopper);
    }
    bool commandThreadRunning() const { return static_cast<bool>(commandThreadStopper_); }
    // Signals the command thread to end and waits for it; nothing when none runs.
    void stopCommandThread();
    // One pass of the command thread: `tick` of every module with an object, in name order,
    // when `tickEnabled` is set.
    void tickModules();

    // Stops the command thread; for every plug-in library in load order releases its modules'
    // methods and unloads it; empties plug-ins and modules and lets go of the form table (no form
    // is reachable afterwards). Built-in modules are not touched. Called from inside a method (the
    // main window destroyed under a call, a modal loop among them), it stops the thread and lets go
    // of the forms at once but releases and unloads when the outermost dispatch has returned: the
    // methods on the stack, their results and their libraries stay until then.
    void shutdown();

    void setDisplayManager(DisplayModeManager* manager) { displayManager_ = manager; }
    DisplayModeManager* displayManager() const { return displayManager_; }

    // False until start-up has completed; the command thread ticks modules only while true.
    std::atomic<bool> tickEnabled{false};

    // Replaces how dispatch errors are shown (tests record them); null restores the default.
    void setErrorReporter(ErrorReporter reporter);

private:
    void reportError(const std::wstring& text);
    void releasePluginsAndModules();

    LibraryLoader* libraryLoader_ = nullptr;
    PluginHost* pluginHost_ = nullptr;
    std::vector<std::unique_ptr<PluginLibrary>> plugins_;
    // Looked up by a view of the call name, without copying it.
    std::map<std::wstring, RuntimeModule*, std::less<>> modules_;
    // The decoded arguments, one list per nesting level of dispatch: a method that makes a
    // nested call (a handler calling back into the runtime) still holds its own list, so a call
    // decodes into the list of its own depth, reusing the strings' buffers from earlier calls at
    // that depth. Each list has its own allocation, so that adding a level never moves the lists
    // outer calls are reading.
    std::vector<std::unique_ptr<std::vector<std::wstring>>> argumentLevels_;
    std::size_t dispatchDepth_ = 0;
    // A shutdown asked for inside a dispatch, carried out when the outermost one returns; the
    // outermost method's result is copied here first, since its module goes.
    bool shutdownPending_ = false;
    std::wstring resultAfterShutdown_;
    const FormDirectory* formDirectory_ = nullptr;
    std::function<void()> commandThreadStopper_;
    DisplayModeManager* displayManager_ = nullptr;
    ErrorReporter errorReporter_;
};

// The text of the box for a module that is not registered.
std::wstring moduleNotFoundText(const std::wstring& moduleName);
// The text of the box for a method the module does not have.
std::wstring methodNotFoundText(const std::wstring& methodName, const std::wstring& moduleName);

} // namespace vz
