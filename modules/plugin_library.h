// One plug-in library (".pelkd"): the loaded library, its two exports and the module objects it
// handed out, in index order. Destroying the object unloads the library unless `notOwned` is set.
// The system's loader is reached through `LibraryLoader`, so the rules run natively in tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/plugin_exports.h"

namespace vz {

class RuntimeModule;

// Loads a library file, looks an export up by name, unloads it. Handles are opaque to callers.
class LibraryLoader {
public:
    virtual ~LibraryLoader() = default;
    // The loaded library, or null.
    virtual void* load(const std::wstring& path) = 0;
    // The export's address, or null.
    virtual void* findExport(void* library, const char* name) = 0;
    // False when the system refused to unload it.
    virtual bool unload(void* library) = 0;
};

// The system's loader (LoadLibraryW, GetProcAddress, FreeLibrary); Windows builds only.
LibraryLoader& systemLibraryLoader();

class PluginLibrary {
public:
    explicit PluginLibrary(LibraryLoader& loader) : loader_(loader) {}
    virtual ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // Loads the library from `path`, unloading the one held first (failing when that fails).
    bool load(const std::wstring& path);
    // Asks the library for its modules: the count, then every instance in index order. Gives
    // the count, or -1 when an export is missing, the count is negative or an instance is null.
    std::int32_t enumerate();
    std::int32_t instanceCount() const { return static_cast<std::int32_t>(instances_.size()); }
    RuntimeModule* instanceAt(std::int32_t index) const;
    // The modules it supplied, in index order.
    const std::vector<RuntimeModule*>& modules() const { return instances_; }
    // Unloads the library (unless not owned) and forgets its modules. False when the system
    // refused; the handle is kept then.
    bool unload();
    bool loaded() const { return module_ != nullptr; }

    // When true the library is never unloaded by this object.
    bool notOwned = false;

private:
    LibraryLoader& loader_;
    void* module_ = nullptr;
    GetPluginInstanceFunction getPluginInstance_ = nullptr;
    GetNumPluginsFunction getNumPlugins_ = nullptr;
    std::vector<RuntimeModule*> instances_;
};

} // namespace vz
