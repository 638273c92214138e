// The screensaver input rules that the player window procedure applies in screensaver mode,
// before its ordinary handling of the message. Portable: the caller passes the form's fields
// and the cursor position it read; the rule says whether the embedding parent is notified.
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

// True when the embedding parent should be notified. The first movement only stores the cursor
// position (0, 0 means none yet); later movements count when both coordinates differ from it.
// The stored position is never reset.
bool screensaverInputEnds(ScreensaverOptions options, ScreensaverInput input, int cursorX, int cursorY);

} // namespace vz

#ifdef _WIN32
#include <windows.h>

namespace vz {

// Sends WM_MOUSEMOVE (0, 0) to the embedding parent; without one nothing happens.
void notifyEmbeddingParent(HWND embeddingParent);

} // namespace vz
#endif
