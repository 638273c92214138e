// A form's status bar: a status control at the bottom of the form window, made when it is first
// shown and destroyed when it is hidden. The form grows and shrinks its window by the bar's height.
#pragma once

#include "platform/win_handles.h"

#include <windows.h>

#include <optional>
#include <string>

namespace vz {

class StatusBar {
public:
    bool shown() const noexcept { return shown_; }
    HWND window() const noexcept { return bar_.get(); }

    // Shows the bar in `formWindow`, made the first time: the height the form window grows by, or
    // nothing when it was shown already.
    std::optional<int> open(HWND formWindow);
    // Hides and destroys the bar: the height the form window shrinks by, or nothing when none.
    std::optional<int> close();
    // Makes the bar visible (once shown).
    void reveal() const;
    // Fits the bar to the form's width: the height it takes from the client area (0 when none).
    int layOut() const;
    void setText(const std::wstring& text) const;
    // The form window went and took the bar, its child, along.
    void windowDestroyed() noexcept;

private:
    // A child of the form window: it goes with that window.
    UniqueWindow bar_;
    bool shown_ = false;
};

} // namespace vz
