// The structured event text delivered to `pelk.__dispatchEvent`: type, object, an empty instance
// id and the field list, separated by "{}". No Windows header.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vz {

using EventField = std::pair<std::wstring, std::wstring>; // key, value

// `FormResize{}Application{}{}formname<{z}>main<{!z!}>clientWidth<{z}>800...`
// Values are not escaped: a value holding a delimiter breaks the event apart on the movie side.
std::wstring buildEventString(std::wstring_view type, std::wstring_view object,
                              const std::vector<EventField>& fields);

// The delimiter that splits an event string into the four fields of `pelk.__dispatchEvent`.
inline constexpr std::wstring_view kEventFieldDelimiter = L"{}";

} // namespace vz
