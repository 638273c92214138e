#include "bridge/flash_call.h"

#include <windows.h>

#include "bridge/machine_values.h"
#include "bridge/registry_environment.h"
#include "modules/module_registry.h"

namespace vz {

std::wstring handleFlashCall(FormInterface& form, const std::wstring& request) {
    (void)form; // the request names the form it acts for
    RegistryCallEnvironment environment(ModuleRegistry::instance(), readManifestValues,
                                        [](std::wstring_view text) {
                                            // OutputDebugStringW needs a zero-terminated text.
                                            const std::wstring line(text);
                                            OutputDebugStringW(line.c_str());
                                        });
    return answerCallRequest(request, environment);
}

} // namespace vz
