// A loaded plug-in library as the registry sees it: the modules it supplied. Destroying the
// object unloads the library (the loader implements it).
#pragma once

#include <vector>

namespace vz {

class RuntimeModule;

class PluginLibrary {
public:
    virtual ~PluginLibrary() = default;
    // The modules this library supplied, in the order it gave them.
    virtual std::vector<RuntimeModule*> modules() const = 0;
};

} // namespace vz
