#include "forms/screensaver_rules.h"

namespace vz {

bool screensaverInputEnds(ScreensaverOptions& options, ScreensaverInput input, int cursorX, int cursorY) {
    switch (input) {
    case ScreensaverInput::KeyDown:
        return options.keyPressExits;
    case ScreensaverInput::LeftButtonDown:
        return options.mouseMoveExits;
    case ScreensaverInput::MouseMove:
        if (!options.mouseMoveExits) {
            return false;
        }
        if (options.firstCursorX == 0 && options.firstCursorY == 0) {
            options.firstCursorX = cursorX;
            options.firstCursorY = cursorY;
            return false;
        }
        // Both coordinates must have changed: a purely horizontal or vertical drift (or the
        // synthetic move a window gets when it appears) does not end the screen saver.
        return cursorX != options.firstCursorX && cursorY != options.firstCursorY;
    }
    return false;
}

} // namespace vz
