// Loading one plug-in library into the registry.
#include "modules/module_registry.h"

namespace vz {

namespace {

LibraryLoader* defaultLoader() {
#ifdef _WIN32
    return &systemLibraryLoader();
#else
    return nullptr;
#endif
}

} // namespace

bool ModuleRegistry::loadPlugin(const std::wstring& path) {
    LibraryLoader* loader = libraryLoader_ != nullptr ? libraryLoader_ : defaultLoader();
    if (loader == nullptr) {
        return false;
    }
    auto library = std::make_unique<PluginLibrary>(*loader);
    if (!library->load(path) || library->enumerate() < 0) {
        return false; // the object unloads what it holds
    }
    std::vector<RuntimeModule*> added;
    for (RuntimeModule* module : library->modules()) {
        if (!module->registerMethods()) {
            // Nothing of a refused library stays reachable once its code is gone: the modules
            // added before are taken out and every module's methods released before unloading.
            for (RuntimeModule* earlier : added) {
                modules_.erase(earlier->name);
            }
            for (RuntimeModule* registered : library->modules()) {
                registered->releaseMethods();
                registered->host = nullptr;
                if (registered == module) {
                    break;
                }
            }
            return false;
        }
        module->host = pluginHost_;
        // A name already taken keeps its first module; this one is then not reachable.
        if (addModule(module->name, module)) {
            added.push_back(module);
        }
    }
    plugins_.push_back(std::move(library));
    return true;
}

} // namespace vz
