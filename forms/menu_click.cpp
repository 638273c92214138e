/*
 * Reports a chosen menu item to the movie through the form. The item's kind picks the prefix and
 * object name, its cleaned caption completes the event type, and both go out as one structured
 * event before the mode adds at most one further action.
 */
#include "forms/menu_click.h"

#include "bridge/event_string.h"
#include "bridge/movie_delivery.h"
#include "bridge/wire_format.h"
#include "sdk/form_interface.h"

namespace vz {

namespace {

const wchar_t* eventPrefix(MenuKind kind) {
    switch (kind) {
    case MenuKind::Context:
        return L"ContextMenuClick_";
    case MenuKind::Tray:
        return L"TrayMenuClick_";
    case MenuKind::Main:
    default:
        return L"MenuClick_";
    }
}

const wchar_t* eventObject(MenuKind kind) {
    switch (kind) {
    case MenuKind::Context:
        return L"Menu.Context";
    case MenuKind::Tray:
        return L"Menu.Tray";
    case MenuKind::Main:
    default:
        return L"Menu.Main";
    }
}

} // namespace

std::wstring menuClickEventType(MenuKind kind, const std::wstring& caption) {
    return eventPrefix(kind) + menuItemName(caption);
}

void deliverMenuClick(FormInterface& form, const MenuItemRecord& record, const std::wstring& mode) {
    const std::wstring itemName = menuItemName(record.text);
    const std::wstring type = eventPrefix(record.kind) + itemName;
    // The structured event always comes first; the mode decides what follows it.
    deliverToMovie(form, std::wstring(kDispatchEventFunction),
                   buildEventString(type, eventObject(record.kind), {{L"status", L"true"}}),
                   std::wstring(kEventFieldDelimiter));
    // For a main item captioned "&Open File" the modes call onMenuClick_Open_File, set
    // menu_Open_File or go to label Open_File. Only the handler name carries the kind, so equal
    // captions in different menus share a variable and a label.
    if (mode == L"function") {
        deliverToMovie(form, L"on" + type, L"true", L"");
    } else if (mode == L"variable") {
        form.setMovieVariable(L"menu_" + itemName, L"true");
    } else if (mode == L"frame") {
        form.gotoLabel(itemName);
    }
}

} // namespace vz
