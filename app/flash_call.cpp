#include "app/flash_call.h"

#include "app/machine_values.h"
#include "app/registry_environment.h"
#include "modules/module_registry.h"
#include "platform/trace.h"

namespace vz {

std::wstring handleFlashCall(FormInterface& form, std::wstring_view request) {
    (void)form; // the request names the form it acts for
    // Nothing may unwind into the window procedure that called us (or back into the player):
    // a failure anywhere below answers the empty result.
    try {
        // Without a debugger the per-call traces are not even built.
        RegistryCallEnvironment::TraceSink sink;
        if (tracing()) {
            sink = [](std::wstring_view text) { traceText(text); };
        }
        RegistryCallEnvironment environment(ModuleRegistry::instance(), readManifestValues, std::move(sink));
        return answerCallRequest(request, environment);
    } catch (...) {
        traceText(L"script call failed inside the runtime; answering the empty result");
        return wrapAnswer(L"");
    }
}

} // namespace vz
