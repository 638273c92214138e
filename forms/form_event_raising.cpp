// The form's events: what each one carries, read from the window when it is raised, and the one
// delivery path (the handler call, then the structured event).
#include "forms/form.h"

#include "bridge/movie_delivery.h"

#include <shellapi.h>

namespace vz {

void Form::deliverEvent(const MovieEvent& event) {
    // A form whose window is gone (being destroyed, or never made) has nobody to tell. The
    // handler call may close the form; the structured event then finds no player and is dropped.
    if (!formWindow_) {
        return;
    }
    raiseMovieEvent(*this, event.handler, event.arguments, event.delimiter, event.type, event.object,
                    event.fields);
}

WindowSizes Form::windowSizes() const {
    RECT client{};
    RECT window{};
    GetClientRect(formWindow_.get(), &client);
    GetWindowRect(formWindow_.get(), &window);
    return WindowSizes{client.right - client.left, client.bottom - client.top, window.right - window.left,
                       window.bottom - window.top};
}

void Form::raiseFormChangeFocus(bool focused) {
    deliverEvent(formChangeFocusEvent(name, focused));
}

void Form::raiseAppChangeFocus(bool active) {
    deliverEvent(appChangeFocusEvent(active));
}

void Form::raiseAppExit() {
    deliverEvent(appExitEvent());
}

void Form::raiseFormClose() {
    deliverEvent(formCloseEvent());
}

void Form::raiseFormMaximize() {
    deliverEvent(sizeEvent(SizeEvent::Maximize, name, windowSizes()));
}

void Form::raiseFormMinimize() {
    deliverEvent(sizeEvent(SizeEvent::Minimize, name, windowSizes()));
    if (id_ == 0) {
        raiseAppMinimize();
    }
}

void Form::raiseFormRestore() {
    deliverEvent(sizeEvent(SizeEvent::Restore, name, windowSizes()));
    if (id_ == 0) {
        raiseAppRestore();
    }
}

void Form::raiseFormResize() {
    deliverEvent(sizeEvent(SizeEvent::Resize, name, windowSizes()));
}

void Form::raiseFormReposition() {
    RECT window{};
    GetWindowRect(formWindow_.get(), &window);
    deliverEvent(formRepositionEvent(name, window.left, window.top));
}

void Form::raiseAppMinimize() {
    deliverEvent(appMinimizeEvent());
}

void Form::raiseAppRestore() {
    deliverEvent(appRestoreEvent());
}

void Form::checkScreenEdges() {
    RECT window{};
    RECT workArea{};
    if (!formWindow_ || !GetWindowRect(formWindow_.get(), &window) ||
        !SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0)) {
        return;
    }
    const EdgeRect w{window.left, window.top, window.right, window.bottom};
    const EdgeRect a{workArea.left, workArea.top, workArea.right, workArea.bottom};
    for (ScreenEdge edge : touchedEdges(w, a)) {
        deliverEvent(screenEdgeEvent(edge));
    }
}

void Form::raiseDragDrop(HDROP drop) {
    if (!drop) {
        return;
    }
    // Read whole before the movie hears of it: its handler may pump messages or close the form.
    std::vector<std::wstring> paths;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        wchar_t buffer[1024] = {};
        const UINT length = DragQueryFileW(drop, i, buffer, 1024);
        paths.emplace_back(buffer, length < 1024 ? length : 1023);
    }
    DragFinish(drop);
    deliverEvent(dragDropEvent(paths));
}

} // namespace vz
