#include "modules/builtin/module_events.h"

#include "bridge/movie_delivery.h"
#include "bridge/wire_format.h"

namespace vz::builtin {

void raiseMovieEvent(FormInterface& form, const std::wstring& handlerName,
                     const std::wstring& handlerArguments, const std::wstring& handlerDelimiter,
                     const std::wstring& eventType, const std::wstring& eventObject,
                     const std::vector<EventField>& fields) {
    deliverToMovie(form, handlerName, handlerArguments, handlerDelimiter);
    deliverToMovie(form, std::wstring(kDispatchEventFunction),
                   buildEventString(eventType, eventObject, fields), std::wstring(kEventFieldDelimiter));
}

} // namespace vz::builtin
