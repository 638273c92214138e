/*
 * Turns each start-up request into its reply text, using the registry's current modules and forms,
 * and hands ordinary calls on to the registry. Start-up requests carry the form id as text, parsed
 * here, while dispatch and the route check receive it as a number. State outside the registry is
 * one process-wide counter.
 */
#include "app/registry_environment.h"

#include <atomic>

#include "bridge/movie_delivery.h"
#include "modules/module_registry.h"
#include "sdk/form_interface.h"

namespace vz {

namespace {
// Starts at 0 and yields the value before the increment: 0, 1, 2, and after 2147483647 comes
// -2147483648.
std::atomic<std::uint32_t> sequenceCounter{0};
} // namespace

std::int32_t takeSequenceNumber() {
    // Unsigned arithmetic wraps where a signed overflow would be undefined.
    return static_cast<std::int32_t>(sequenceCounter.fetch_add(1));
}

// The registry is kept by reference, so it must outlive this object.
RegistryCallEnvironment::RegistryCallEnvironment(ModuleRegistry& registry, ValuesProvider values,
                                                 TraceSink trace)
    : registry_(registry), values_(std::move(values)), trace_(std::move(trace)) {}

std::wstring buildRegistryFormList(const ModuleRegistry& registry, std::int32_t callerId) {
    std::vector<FormListEntry> entries;
    for (FormInterface* form : registry.forms()) {
        entries.push_back({form->getId(), form->name, form->transparent});
    }
    return buildFormList(std::move(entries), callerId);
}

std::wstring RegistryCallEnvironment::answerStartupRequest(StartupRequest request, const CallRequest& call) {
    switch (request) {
    case StartupRequest::HasEI:
        return formatSequenceNumber(takeSequenceNumber());
    case StartupRequest::Initialise:
        // Calling an empty std::function would throw, so without a provider the manifest is built
        // from default values.
        return buildClassManifest(registry_.moduleNames(), values_ ? values_() : ManifestValues{});
    case StartupRequest::InitForms:
        return buildRegistryFormList(registry_, decimalToInt(call.formIdText));
    case StartupRequest::InitPpsv:
        return std::wstring(kInitPpsvResult);
    case StartupRequest::Flash9Ready:
        // Unknown form ids change nothing.
        if (FormInterface* form = registry_.findForm(decimalToInt(call.formIdText))) {
            form->flash9Ready = true;
        }
        return {};
    }
    // A request value outside the cases above gets an empty answer.
    return {};
}

std::wstring_view RegistryCallEnvironment::dispatch(const CallRequest& call, std::int32_t formId) {
    // The method's own result text, used in place.
    return registry_.dispatchUncopied(call.name, formId, call.paramText);
}

bool RegistryCallEnvironment::usesBridgeRoute(std::int32_t formId) {
    FormInterface* form = registry_.findForm(formId);
    // The null test must come first; an unknown form id gives false.
    return form != nullptr && movieRouteOf(*form) == MovieRoute::Bridge;
}

void RegistryCallEnvironment::trace(std::wstring_view text) {
    if (trace_) {
        trace_(text);
    }
}

} // namespace vz
