/*
 * Builds the events a form reports to its movie, each as one MovieEvent holding a handler call
 * (name, argument text, delimiter) and a structured event (type, object, named fields). The
 * functions work from their parameters alone; the Form methods read the window, call them and pass
 * the result to Form::deliverEvent. Events with a single status share one helper, while size,
 * position and file events fill in their own fields. The edge test is kept here too, on plain
 * rectangles.
 */
#include "forms/form_events.h"

#include "bridge/wire_format.h"

namespace vz {

namespace {

constexpr wchar_t kApplicationObject[] = L"Application";

// The handler's name is the type with "on" in front, so AppExit calls onAppExit. Arguments and
// status are separate: a screen edge sends "0|1" to the handler but "true" in the field.
MovieEvent statusEvent(const wchar_t* type, std::wstring arguments, std::wstring delimiter,
                       const wchar_t* status) {
    return MovieEvent{std::wstring(L"on") + type, std::move(arguments), std::move(delimiter), type,
                      kApplicationObject,         {{L"status", status}}};
}

std::wstring number(int value) {
    return std::to_wstring(value);
}

} // namespace

MovieEvent formChangeFocusEvent(const std::wstring& formName, bool focused) {
    const wchar_t* status = focused ? L"true" : L"false";
    return statusEvent(L"FormChangeFocus", formName + L"," + status, L",", status);
}

MovieEvent appChangeFocusEvent(bool active) {
    const wchar_t* status = active ? L"true" : L"false";
    return statusEvent(L"AppChangeFocus", status, L"", status);
}

MovieEvent appExitEvent() {
    // The delimiter does not occur in the text, so "true" stays one argument.
    return statusEvent(L"AppExit", L"true", L"@{}@", L"true");
}

MovieEvent formCloseEvent() {
    return statusEvent(L"FormClose", L"true", L"@{}@", L"true");
}

MovieEvent appMinimizeEvent() {
    return statusEvent(L"AppMinimize", L"true", L"@", L"true");
}

MovieEvent appRestoreEvent() {
    return statusEvent(L"AppRestore", L"true", L"", L"true");
}

MovieEvent sizeEvent(SizeEvent which, const std::wstring& formName, const WindowSizes& sizes) {
    // Indexed by the enum's value, so the order here must follow SizeEvent.
    static constexpr const wchar_t* kTypes[] = {L"FormMaximize", L"FormMinimize", L"FormRestore",
                                                L"FormResize"};
    const std::wstring type = kTypes[static_cast<int>(which)];
    const std::wstring clientWidth = number(sizes.clientWidth);
    const std::wstring clientHeight = number(sizes.clientHeight);
    const std::wstring width = number(sizes.width);
    const std::wstring height = number(sizes.height);
    // A form named main with an 800 by 600 client area in an 816 by 639 window sends
    // "main,800,600,816,639".
    return MovieEvent{L"on" + type,
                      formName + L"," + clientWidth + L"," + clientHeight + L"," + width + L"," + height,
                      L",",
                      type,
                      kApplicationObject,
                      {{L"formname", formName},
                       {L"clientWidth", clientWidth},
                       {L"clientHeight", clientHeight},
                       {L"width", width},
                       {L"height", height}}};
}

MovieEvent formRepositionEvent(const std::wstring& formName, int x, int y) {
    const std::wstring left = number(x);
    const std::wstring top = number(y);
    return MovieEvent{L"onFormReposition",
                      formName + L"," + left + L"," + top,
                      L",",
                      L"FormReposition",
                      kApplicationObject,
                      {{L"formname", formName}, {L"x", left}, {L"y", top}}};
}

MovieEvent screenEdgeEvent(ScreenEdge edge) {
    static constexpr const wchar_t* kTypes[] = {L"LeftHit", L"RightHit", L"TopHit", L"BottomHit"};
    // The handler receives two arguments, "0" and "1".
    return statusEvent(kTypes[static_cast<int>(edge)], L"0|1", L"|", L"true");
}

MovieEvent dragDropEvent(const std::vector<std::wstring>& paths) {
    const std::wstring joined = joinText(paths, L"|");
    // The movie reads the field as an array; its strings keep their backslashes only doubled.
    const std::wstring field = makeArrayResult(replaceAll(joined, L"\\", L"\\\\"), L"|");
    // The handler gets the paths undoubled and as one argument, since the delimiter is not the "|"
    // that joins them. Windows file names cannot contain "|", so the list can be split again.
    return MovieEvent{L"onDragDrop", joined, L"@:@{}@", L"DragDrop", kApplicationObject, {{L"files", field}}};
}

MovieEvent splashClosedEvent() {
    // One empty argument.
    return statusEvent(L"SplashClosed", L"", L":@:{}@:@{}", L"true");
}

// Touching counts as well as crossing, and several edges can be reported at once. For a work area
// of 0,0,1920,1040, a window at 0,100,800,1040 gives Left and Bottom.
std::vector<ScreenEdge> touchedEdges(const EdgeRect& window, const EdgeRect& workArea) {
    std::vector<ScreenEdge> edges;
    if (workArea.left >= window.left) {
        edges.push_back(ScreenEdge::Left);
    }
    if (window.right >= workArea.right) {
        edges.push_back(ScreenEdge::Right);
    }
    if (workArea.top >= window.top) {
        edges.push_back(ScreenEdge::Top);
    }
    if (window.bottom >= workArea.bottom) {
        edges.push_back(ScreenEdge::Bottom);
    }
    return edges;
}

} // namespace vz
