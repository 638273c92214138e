#include "bridge/event_string.h"

namespace vz {

std::wstring buildEventString(std::wstring_view type, std::wstring_view object,
                              const std::vector<EventField>& fields) {
    std::wstring text(type);
    text += L"{}";
    text += object;
    text += L"{}{}"; // the instance id is empty for every event the runtime raises
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i != 0) {
            text += L"<{!z!}>";
        }
        text += fields[i].first;
        text += L"<{z}>";
        text += fields[i].second;
    }
    return text;
}

} // namespace vz
