#include "app/flash_call.h"

#include <windows.h>

#include "app/machine_values.h"
#include "app/registry_environment.h"
#include "modules/module_registry.h"

namespace vz {

std::wstring handleFlashCall(FormInterface& form, const std::wstring& request) {
    (void)form; // the request names the form it acts for
    // Nothing may unwind into the window procedure that called us (or back into the player):
    // a failure anywhere below answers the empty result.
    try {
        RegistryCallEnvironment environment(ModuleRegistry::instance(), readManifestValues,
                                            [](std::wstring_view text) {
                                                // OutputDebugStringW needs a zero-terminated text.
                                                const std::wstring line(text);
                                                OutputDebugStringW(line.c_str());
                                            });
        return answerCallRequest(request, environment);
    } catch (...) {
        OutputDebugStringW(L"script call failed inside the runtime; answering the empty result\n");
        return wrapAnswer(L"");
    }
}

} // namespace vz
