/*
 * Maps setting keywords to enum values by searching a small constant table for each enum, with an
 * empty optional for an unknown word.
 */
#include "forms/form_settings.h"

#include <cstddef>

namespace vz {

namespace {

template <typename Value> struct Named {
    const wchar_t* name;
    Value value;
};

template <typename Value, std::size_t N>
std::optional<Value> valueNamed(const Named<Value> (&names)[N], const std::wstring& name) {
    for (const Named<Value>& entry : names) {
        // Compares characters, not pointers, and case counts: "Tool" does not match "tool".
        if (name == entry.name) {
            return entry.value;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<BorderStyle> borderStyleFromName(const std::wstring& name) {
    static constexpr Named<BorderStyle> kNames[] = {
        {L"standard", BorderStyle::Standard}, {L"sizeablestandard", BorderStyle::SizeableStandard},
        {L"tool", BorderStyle::Tool},         {L"sizeabletool", BorderStyle::SizeableTool},
        {L"dialog", BorderStyle::Dialog},     {L"noborder", BorderStyle::None},
    };
    return valueNamed(kNames, name);
}

std::optional<ButtonMode> buttonModeFromName(const std::wstring& name) {
    // Each row carries its own value, so row order is free: Drag is 2 yet stands before Ignore,
    // which is 1.
    static constexpr Named<ButtonMode> kNames[] = {
        {L"send", ButtonMode::Send},
        {L"drag", ButtonMode::Drag},
        {L"ignore", ButtonMode::Ignore},
    };
    return valueNamed(kNames, name);
}

} // namespace vz
