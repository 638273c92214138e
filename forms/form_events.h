// The texts of the events a form raises in its movie: for each event the handler call (name,
// argument text, delimiter) and the structured event (type, object, fields), and the screen-edge
// rule. The form delivers them (handler call first, then the structured event). Portable.
#pragma once

#include "bridge/event_string.h"

#include <string>
#include <vector>

namespace vz {

struct MovieEvent {
    std::wstring handler;
    std::wstring arguments;
    // Splits `arguments` into the handler's arguments; a text that cannot occur in an argument
    // that must stay whole.
    std::wstring delimiter;
    std::wstring type;
    std::wstring object;
    std::vector<EventField> fields;
};

// The sizes the four size events carry: the client area's and the window rectangle's.
struct WindowSizes {
    int clientWidth = 0;
    int clientHeight = 0;
    int width = 0;
    int height = 0;
};

enum class SizeEvent { Maximize, Minimize, Restore, Resize };

// The edges of the desktop's work area, in the order their events are raised.
enum class ScreenEdge { Left, Right, Top, Bottom };

struct EdgeRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

MovieEvent formChangeFocusEvent(const std::wstring& formName, bool focused);
MovieEvent appChangeFocusEvent(bool active);
MovieEvent appExitEvent();
MovieEvent formCloseEvent();
MovieEvent appMinimizeEvent();
MovieEvent appRestoreEvent();
MovieEvent sizeEvent(SizeEvent which, const std::wstring& formName, const WindowSizes& sizes);
MovieEvent formRepositionEvent(const std::wstring& formName, int x, int y);
MovieEvent screenEdgeEvent(ScreenEdge edge);
// The dropped paths in the order the shell gave them.
MovieEvent dragDropEvent(const std::vector<std::wstring>& paths);
MovieEvent splashClosedEvent();

// The edges of `workArea` that `window` touches or crosses, in event order (left, right, top,
// bottom). A window over the whole work area touches all four.
std::vector<ScreenEdge> touchedEdges(const EdgeRect& window, const EdgeRect& workArea);

} // namespace vz
