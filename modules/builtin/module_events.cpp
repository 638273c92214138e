#include "modules/builtin/module_events.h"

#include "bridge/wire_format.h"
#include "sdk/form_interface.h"

namespace vz::builtin {

namespace {

// The route choice of events (the form's deliverToMovie): on the direct route every function but
// pelk.__dispatchEvent goes through PELKAS3EVENTCALLBACK, everything else through the variable.
// Kept here on the wire-format helpers so the modules need only the form interface.
void deliver(FormInterface& form, const std::wstring& functionName, const std::wstring& argumentText,
             const std::wstring& delimiter) {
    const std::wstring joined = joinMovieArguments(argumentText, delimiter);
    if (form.flash9Ready && functionName != kDispatchEventFunction) {
        form.invokeMovieCallback(buildEventCallbackInvoke(functionName, joined));
    } else {
        form.setCallFunctionVariable(functionName, joined);
    }
}

} // namespace

void raiseMovieEvent(FormInterface& form, const std::wstring& handlerName,
                     const std::wstring& handlerArguments, const std::wstring& handlerDelimiter,
                     const std::wstring& eventType, const std::wstring& eventObject,
                     const std::vector<EventField>& fields) {
    deliver(form, handlerName, handlerArguments, handlerDelimiter);
    deliver(form, std::wstring(kDispatchEventFunction), buildEventString(eventType, eventObject, fields),
            std::wstring(kEventFieldDelimiter));
}

} // namespace vz::builtin
