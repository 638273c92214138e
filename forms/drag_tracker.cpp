#include "forms/drag_tracker.h"

#include "platform/trace.h"

#include <windowsx.h>

namespace vz {

namespace {

// Any stored number other than send and drag behaves like ignore.
ButtonMode effective(ButtonMode mode) {
    return mode == ButtonMode::Send || mode == ButtonMode::Drag ? mode : ButtonMode::Ignore;
}

MouseButton buttonOf(UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        return MouseButton::Left;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        return MouseButton::Middle;
    default:
        return MouseButton::Right;
    }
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

void DragTracker::setMode(MouseButton button, ButtonMode mode) noexcept {
    modes_[static_cast<int>(button)] = mode;
}

void DragTracker::setModeKeyword(MouseButton button, const std::wstring& keyword) {
    if (const std::optional<ButtonMode> mode = buttonModeFromName(keyword)) {
        setMode(button, *mode);
    }
}

ButtonMode DragTracker::mode(MouseButton button) const noexcept {
    return modes_[static_cast<int>(button)];
}

void DragTracker::disarm() noexcept {
    armed_ = false;
    releaseCapture();
}

void DragTracker::holdCapture(HWND window) {
    if (capture_ && GetCapture() == window) {
        return;
    }
    releaseCapture();
    capture_ = std::make_unique<CaptureGuard>(window);
}

void DragTracker::releaseCapture() noexcept {
    // reset() empties the pointer before the guard releases the capture: the capture change that
    // the release sends is then known for our own.
    capture_.reset();
}

void DragTracker::abandon() {
    releaseCapture();
    if (!active_) {
        return;
    }
    active_ = false;
    if (disarmsAtEnd_ && armed_) {
        form_.stopDrag();
    }
}

void DragTracker::onCaptureChanged(HWND window, HWND gaining) {
    // Only a capture the drag holds and that another window took (or that went without our
    // release) ends the drag.
    if (capture_ && gaining != window) {
        abandon();
    }
}

void DragTracker::begin(HWND window, LPARAM lParam, bool disarmsAtEnd) {
    if (!armed_) {
        form_.startDrag();
    }
    RECT player{};
    GetWindowRect(window, &player);
    startCursor_ = POINT{player.left + GET_X_LPARAM(lParam), player.top + GET_Y_LPARAM(lParam)};
    startWindow_ = POINT{player.left, player.top};
    active_ = true;
    disarmsAtEnd_ = disarmsAtEnd;
    holdCapture(window);
}

void DragTracker::onMouseMove(LPARAM lParam) {
    if (active_ && armed_) {
        dragTo(lParam);
    }
}

void DragTracker::dragTo(LPARAM lParam) {
    HWND window = form_.getWindow();
    RECT form{};
    if (!GetWindowRect(window, &form)) {
        return;
    }
    // (x, y) is relative to the player window, which moves with the form: the point pressed stays
    // under the cursor.
    const int left = form.left + GET_X_LPARAM(lParam) + startWindow_.x - startCursor_.x;
    const int top = form.top + GET_Y_LPARAM(lParam) + startWindow_.y - startCursor_.y;
    if (left != form.left || top != form.top) {
        MoveWindow(window, left, top, form.right - form.left, form.bottom - form.top, TRUE);
    }
}

void DragTracker::end() {
    if (armed_) {
        form_.stopDrag();
    }
    active_ = false;
    releaseCapture();
}

bool DragTracker::onButton(HWND window, UINT message, LPARAM lParam) {
    const ButtonMode buttonMode = effective(mode(buttonOf(message)));
    const bool press = message == WM_LBUTTONDOWN || message == WM_MBUTTONDOWN || message == WM_RBUTTONDOWN;

    if (buttonMode == ButtonMode::Ignore) {
        traceText(buttonMessageName(message));
        // The right button's release still opens the context menu, as in send mode.
        return message != WM_RBUTTONUP;
    }
    if (buttonMode == ButtonMode::Drag) {
        if (press) {
            begin(window, lParam, true);
        } else if (message == WM_RBUTTONUP) {
            // Disarms without ending the drag; the next press records a new start.
            if (armed_) {
                form_.stopDrag();
            }
            releaseCapture();
        } else {
            end();
        }
        return true;
    }
    // Send: the player gets the button. A left press while armed starts a drag, which the
    // release ends.
    if (message == WM_LBUTTONDOWN && armed_) {
        begin(window, lParam, false);
    } else if (message == WM_LBUTTONUP && active_) {
        active_ = false;
        releaseCapture();
    }
    return false;
}

} // namespace vz
