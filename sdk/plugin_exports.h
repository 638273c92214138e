// The two functions a plug-in library (a DLL with the extension ".pelkd") exports by name, with
// the C calling convention (the caller removes the arguments). The runtime asks for the count
// once, then for every instance from 0 to count - 1 in order; the library keeps ownership of the
// module objects it hands out and must keep them alive until it is unloaded.
//
//     VZ_PLUGIN_EXPORT std::int32_t VZ_PLUGIN_CALL GetNumPlugins();
//     VZ_PLUGIN_EXPORT vz::RuntimeModule* VZ_PLUGIN_CALL GetPluginInstance(std::int32_t index);
#pragma once

#include <cstdint>

#include "sdk/runtime_module.h"

#ifdef _WIN32
#define VZ_PLUGIN_CALL __cdecl
#define VZ_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define VZ_PLUGIN_CALL
#define VZ_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace vz {

using GetNumPluginsFunction = std::int32_t(VZ_PLUGIN_CALL*)();
using GetPluginInstanceFunction = RuntimeModule*(VZ_PLUGIN_CALL*)(std::int32_t index);

inline constexpr const char kGetNumPluginsExport[] = "GetNumPlugins";
inline constexpr const char kGetPluginInstanceExport[] = "GetPluginInstance";

} // namespace vz
