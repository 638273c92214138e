// The call environment of the running application: start-up requests answered from the module
// registry's modules and forms and the machine's values, every other call dispatched through
// the registry.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "bridge/call_execution.h"

namespace vz {

class ModuleRegistry;

// The process-wide sequence counter of `pelk.hasEI`: gives the current value, then adds one
// (wrapping like a 32-bit signed counter). Shared by every form.
std::int32_t takeSequenceNumber();

class RegistryCallEnvironment : public CallEnvironment {
public:
    using ValuesProvider = std::function<ManifestValues()>;
    using TraceSink = std::function<void(std::wstring_view)>;

    // `values` is asked anew for every `pelk.initialise`; `trace` may be null (no output).
    RegistryCallEnvironment(ModuleRegistry& registry, ValuesProvider values, TraceSink trace);

    std::wstring answerStartupRequest(StartupRequest request, const CallRequest& call) override;
    std::wstring_view dispatch(const CallRequest& call, std::int32_t formId) override;
    bool usesBridgeRoute(std::int32_t formId) override;
    void trace(std::wstring_view text) override;
    bool tracing() const override { return static_cast<bool>(trace_); }

private:
    ModuleRegistry& registry_;
    ValuesProvider values_;
    TraceSink trace_;
};

// The form list of the registry's forms for the calling form.
std::wstring buildRegistryFormList(const ModuleRegistry& registry, std::int32_t callerId);

} // namespace vz
