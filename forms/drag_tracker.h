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
#pragma once

#include "forms/form_settings.h"
#include "platform/win_handles.h"
#include "sdk/form_interface.h"

#include <windows.h>

#include <memory>
#include <string>

namespace vz {

enum class MouseButton { Left, Middle, Right };

class DragTracker {
public:
    // Arming and disarming from a press or a release goes through the form's own drag slots, which
    // call arm and disarm; the form's window is the one dragged.
    explicit DragTracker(FormInterface& form) noexcept : form_(form) {}
    DragTracker(const DragTracker&) = delete;
    DragTracker& operator=(const DragTracker&) = delete;

    void setMode(MouseButton button, ButtonMode mode) noexcept;
    // A button slot's keyword (send, drag, ignore); any other keeps the mode.
    void setModeKeyword(MouseButton button, const std::wstring& keyword);
    ButtonMode mode(MouseButton button) const noexcept;

    bool armed() const noexcept { return armed_; }
    bool active() const noexcept { return active_; }
    // startDrag's and stopDrag's own part: armed, or disarmed with the capture given up.
    void arm() noexcept { armed_ = true; }
    void disarm() noexcept;
    // Holds the mouse capture on `window` (a transparent form's player takes the mouse when armed).
    void holdCapture(HWND window);

    // The messages of the window whose procedure does the drag handling. A button message: true
    // when it is consumed (the player does not get it).
    bool onButton(HWND window, UINT message, LPARAM lParam);
    void onMouseMove(LPARAM lParam);
    // WM_CAPTURECHANGED on `window`; `gaining` takes the capture.
    void onCaptureChanged(HWND window, HWND gaining);
    // The mouse went elsewhere (another window took the capture, a box or a menu opened,
    // Alt+Tab): no release will come, so the drag ends as its release would have ended it.
    void abandon();

private:
    // `disarmsAtEnd`: the press was a drag-mode button's, whose release also disarms.
    void begin(HWND window, LPARAM lParam, bool disarmsAtEnd);
    void dragTo(LPARAM lParam);
    void end();
    void releaseCapture() noexcept;

    FormInterface& form_;
    ButtonMode modes_[3] = {ButtonMode::Ignore, ButtonMode::Ignore, ButtonMode::Ignore};
    // Armed by startDrag or a drag-mode press, active from a press to its release. The start
    // values are in screen coordinates.
    bool armed_ = false;
    bool active_ = false;
    bool disarmsAtEnd_ = false;
    POINT startCursor_{};
    POINT startWindow_{};
    // The mouse capture a drag holds, on the window whose procedure does the drag handling. Null
    // before the capture is given up, so the capture change that the release causes is ours.
    std::unique_ptr<CaptureGuard> capture_;
};

} // namespace vz
