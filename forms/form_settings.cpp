#include "forms/form_settings.h"

namespace vz {

std::optional<BorderStyle> borderStyleFromName(const std::wstring& name) {
    static constexpr struct {
        const wchar_t* name;
        BorderStyle style;
    } kNames[] = {
        {L"standard", BorderStyle::Standard}, {L"sizeablestandard", BorderStyle::SizeableStandard},
        {L"tool", BorderStyle::Tool},         {L"sizeabletool", BorderStyle::SizeableTool},
        {L"dialog", BorderStyle::Dialog},     {L"noborder", BorderStyle::None},
    };
    for (const auto& entry : kNames) {
        if (name == entry.name) {
            return entry.style;
        }
    }
    return std::nullopt;
}

std::optional<ButtonMode> buttonModeFromName(const std::wstring& name) {
    if (name == L"send") {
        return ButtonMode::Send;
    }
    if (name == L"drag") {
        return ButtonMode::Drag;
    }
    if (name == L"ignore") {
        return ButtonMode::Ignore;
    }
    return std::nullopt;
}

} // namespace vz
