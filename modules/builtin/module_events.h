// Events that the built-in modules raise in a movie, as every event is raised: the handler call
// first, then the structured event to pelk.__dispatchEvent, both through the form's route.
#pragma once

#include "bridge/event_string.h"

#include <string>
#include <vector>

namespace vz {

class FormInterface;

namespace builtin {

void raiseMovieEvent(FormInterface& form, const std::wstring& handlerName,
                     const std::wstring& handlerArguments, const std::wstring& handlerDelimiter,
                     const std::wstring& eventType, const std::wstring& eventObject,
                     const std::vector<EventField>& fields);

} // namespace builtin
} // namespace vz
