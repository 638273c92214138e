// The screensaver input rules that the player window procedure applies in screensaver mode,
// before its ordinary handling of the message. Portable: the caller passes the form's options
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

// A form's screensaver options (its slots set them) and the first cursor position its player
// window saw (0, 0: none yet), which the rules store.
struct ScreensaverOptions {
    bool mouseMoveExits = true;
    bool keyPressExits = false;
    int firstCursorX = 0;
    int firstCursorY = 0;
};

// True when the input counts. The first movement only stores the cursor position (0, 0 means
// none yet); later movements count when both coordinates differ from it. The stored position is
// never reset.
bool screensaverInputEnds(ScreensaverOptions& options, ScreensaverInput input, int cursorX, int cursorY);

} // namespace vz
