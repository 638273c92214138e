// The screensaver input rules that the player window procedure applies in screensaver mode,
// before its ordinary handling of the message. Portable: the caller passes the form's fields
// and the cursor position it read; the rule says whether the input counts (a running screen
// saver then ends; a preview ignores it).
#pragma once

namespace vz {

enum class ScreensaverInput {
    KeyDown,
    MouseMove,
    // Only a press that the form's left-button mode sends to the player counts.
    LeftButtonDown,
};

// The form fields the rules read and write (Form keeps them; these are references to them).
struct ScreensaverOptions {
    bool& mouseMoveExits;
    bool& keyPressExits;
    int& firstCursorX;
    int& firstCursorY;
};

// True when the input counts. The first movement only stores the cursor position (0, 0 means
// none yet); later movements count when both coordinates differ from it. The stored position is
// never reset.
bool screensaverInputEnds(ScreensaverOptions options, ScreensaverInput input, int cursorX, int cursorY);

} // namespace vz
