/*
 * Loads a plug-in library and collects the module objects it hands out through two exports. `load`
 * must succeed before `enumerate`, which fills the list that `instanceAt` reads. `unload` drops
 * that list and the cached exports along with the library they point into.
 */
#include "modules/plugin_library.h"

namespace vz {

PluginLibrary::~PluginLibrary() {
    (void)unload();
}

bool PluginLibrary::load(const std::wstring& path) {
    if (module_ != nullptr && !notOwned && !unload()) {
        return false;
    }
    module_ = loader_.load(path);
    return module_ != nullptr;
}

std::int32_t PluginLibrary::enumerate() {
    if (module_ == nullptr) {
        return -1;
    }
    instances_.clear();
    if (getNumPlugins_ == nullptr) {
        getNumPlugins_ =
            reinterpret_cast<GetNumPluginsFunction>(loader_.findExport(module_, kGetNumPluginsExport));
        if (getNumPlugins_ == nullptr) {
            return -1;
        }
    }
    const std::int32_t count = getNumPlugins_();
    if (count < 0) {
        return -1;
    }
    // The second export is looked up only when there is an instance to fetch, so a count of 0
    // succeeds without it. A failure part way, say at index 1 of 3, drops the module already
    // collected.
    for (std::int32_t index = 0; index < count; ++index) {
        if (getPluginInstance_ == nullptr) {
            getPluginInstance_ = reinterpret_cast<GetPluginInstanceFunction>(
                loader_.findExport(module_, kGetPluginInstanceExport));
            if (getPluginInstance_ == nullptr) {
                instances_.clear();
                return -1;
            }
        }
        RuntimeModule* module = getPluginInstance_(index);
        // A null module cannot be registered or ticked: the whole library is refused.
        if (module == nullptr) {
            instances_.clear();
            return -1;
        }
        instances_.push_back(module);
    }
    return count;
}

RuntimeModule* PluginLibrary::instanceAt(std::int32_t index) const {
    if (index < 0 || index >= instanceCount()) {
        return nullptr;
    }
    return instances_[static_cast<std::size_t>(index)];
}

bool PluginLibrary::unload() {
    instances_.clear();
    getPluginInstance_ = nullptr;
    getNumPlugins_ = nullptr;
    if (module_ == nullptr) {
        return true;
    }
    // A failed unload keeps the handle, so a later call can try again; a library that is not owned
    // is just forgotten.
    if (!notOwned && !loader_.unload(module_)) {
        return false;
    }
    module_ = nullptr;
    return true;
}

} // namespace vz
