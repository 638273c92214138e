// The form's mouse-button and drag slots, forwarded to its drag tracker (drag_tracker.h).
#include "forms/form.h"

#include "platform/trace.h"

namespace vz {

void Form::setLeftMouseButton(const std::wstring& mode) {
    drag_.setModeKeyword(MouseButton::Left, mode);
}

void Form::setMiddleMouseButton(const std::wstring& mode) {
    drag_.setModeKeyword(MouseButton::Middle, mode);
}

void Form::setRightMouseButton(const std::wstring& mode) {
    drag_.setModeKeyword(MouseButton::Right, mode);
}

void Form::startDrag() {
    drag_.arm();
    if (HWND window = surface_->armedCaptureWindow()) {
        drag_.holdCapture(window);
    }
    traceText(L"startDrag\n");
}

void Form::stopDrag() {
    drag_.disarm();
    traceText(L"stopDrag\n");
}

} // namespace vz
