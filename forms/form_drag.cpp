// The player window's mouse buttons and dragging the form with the mouse. Each button has a mode
// from the form record (or the button slots): send (the player gets the button), ignore (the
// runtime swallows it) or drag (the button drags the form).
//
// A drag holds the mouse capture on the window whose procedure does the drag handling (the
// subclassed player window) from the press to the release, whatever the mode: the moves and the
// release then reach the drag handling even when the cursor outruns the window, so the form never
// falls behind the cursor and a release outside it still ends the drag. When the capture goes
// elsewhere before the release (a box or a menu opened from an event, Alt+Tab), no release will
// come: the drag ends there, so the form never follows a cursor with no button held.
#include "forms/form.h"

#include "platform/trace.h"

#include <windowsx.h>

namespace vz {

namespace {

ButtonMode buttonModeFromKeyword(const std::wstring& keyword, ButtonMode current) {
    if (keyword == L"send") {
        return ButtonMode::Send;
    }
    if (keyword == L"drag") {
        return ButtonMode::Drag;
    }
    if (keyword == L"ignore") {
        return ButtonMode::Ignore;
    }
    return current;
}

// Any stored number other than send and drag behaves like ignore.
ButtonMode effective(ButtonMode mode) {
    return mode == ButtonMode::Send || mode == ButtonMode::Drag ? mode : ButtonMode::Ignore;
}

const wchar_t* buttonMessageName(UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN:
        return L"WM_LBUTTONDOWN\n";
    case WM_LBUTTONUP:
        return L"WM_LBUTTONUP\n";
    case WM_MBUTTONDOWN:
        return L"WM_MBUTTONDOWN\n";
    case WM_MBUTTONUP:
        return L"WM_MBUTTONUP\n";
    case WM_RBUTTONDOWN:
        return L"WM_RBUTTONDOWN\n";
    default:
        return L"WM_RBUTTONUP\n";
    }
}

} // namespace

void Form::setLeftMouseButton(const std::wstring& mode) {
    leftButtonMode_ = buttonModeFromKeyword(mode, leftButtonMode_);
}

void Form::setMiddleMouseButton(const std::wstring& mode) {
    middleButtonMode_ = buttonModeFromKeyword(mode, middleButtonMode_);
}

void Form::setRightMouseButton(const std::wstring& mode) {
    rightButtonMode_ = buttonModeFromKeyword(mode, rightButtonMode_);
}

void Form::startDrag() {
    dragArmed_ = true;
    // A transparent form's player is a pop-up of its own: it takes the mouse at once.
    if (transparent && playerWindow_) {
        holdDragCapture(playerWindow_);
    }
    traceText(L"startDrag\n");
}

void Form::stopDrag() {
    dragArmed_ = false;
    releaseDragCapture();
    traceText(L"stopDrag\n");
}

void Form::holdDragCapture(HWND window) {
    if (dragCapture_ && GetCapture() == window) {
        return;
    }
    releaseDragCapture();
    dragCapture_ = std::make_unique<CaptureGuard>(window);
}

void Form::releaseDragCapture() {
    // reset() empties the pointer before the guard releases the capture: the capture change that
    // the release sends is then known for our own.
    dragCapture_.reset();
}

void Form::abandonDrag() {
    releaseDragCapture();
    if (!dragActive_) {
        return;
    }
    dragActive_ = false;
    if (dragDisarmsAtEnd_ && dragArmed_) {
        FormInterface& self = *this;
        self.stopDrag();
    }
}

void Form::onDragCaptureChanged(HWND window, HWND gaining) {
    // Only a capture the drag holds and that another window took (or that went without our
    // release) ends the drag.
    if (dragCapture_ && gaining != window) {
        abandonDrag();
    }
}

void Form::beginDrag(HWND window, LPARAM lParam, bool disarmsAtEnd) {
    if (!dragArmed_) {
        FormInterface& self = *this;
        self.startDrag();
    }
    RECT player{};
    GetWindowRect(window, &player);
    dragStartCursorX_ = player.left + GET_X_LPARAM(lParam);
    dragStartCursorY_ = player.top + GET_Y_LPARAM(lParam);
    dragStartLeft_ = player.left;
    dragStartTop_ = player.top;
    dragActive_ = true;
    dragDisarmsAtEnd_ = disarmsAtEnd;
    holdDragCapture(window);
}

void Form::dragTo(LPARAM lParam) {
    RECT form{};
    if (!GetWindowRect(formWindow_.get(), &form)) {
        return;
    }
    // (x, y) is relative to the player window, which moves with the form: the point pressed stays
    // under the cursor.
    const int left = form.left + GET_X_LPARAM(lParam) + dragStartLeft_ - dragStartCursorX_;
    const int top = form.top + GET_Y_LPARAM(lParam) + dragStartTop_ - dragStartCursorY_;
    if (left != form.left || top != form.top) {
        MoveWindow(formWindow_.get(), left, top, form.right - form.left, form.bottom - form.top, TRUE);
    }
}

void Form::endDrag() {
    if (dragArmed_) {
        FormInterface& self = *this;
        self.stopDrag();
    }
    dragActive_ = false;
    releaseDragCapture();
}

bool Form::onPlayerButton(HWND window, UINT message, LPARAM lParam) {
    ButtonMode mode = ButtonMode::Ignore;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        mode = effective(leftButtonMode_);
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        mode = effective(middleButtonMode_);
        break;
    default:
        mode = effective(rightButtonMode_);
        break;
    }
    const bool press = message == WM_LBUTTONDOWN || message == WM_MBUTTONDOWN || message == WM_RBUTTONDOWN;

    if (mode == ButtonMode::Ignore) {
        traceText(buttonMessageName(message));
        // The right button's release still opens the context menu, as in send mode.
        return message != WM_RBUTTONUP;
    }
    if (mode == ButtonMode::Drag) {
        if (press) {
            beginDrag(window, lParam, true);
        } else if (message == WM_RBUTTONUP) {
            // Disarms without ending the drag; the next press records a new start.
            if (dragArmed_) {
                FormInterface& self = *this;
                self.stopDrag();
            }
            releaseDragCapture();
        } else {
            endDrag();
        }
        return true;
    }
    // Send: the player gets the button. A left press while armed starts a drag, which the
    // release ends.
    if (message == WM_LBUTTONDOWN && dragArmed_) {
        beginDrag(window, lParam, false);
    } else if (message == WM_LBUTTONUP && dragActive_) {
        dragActive_ = false;
        releaseDragCapture();
    }
    return false;
}

} // namespace vz
