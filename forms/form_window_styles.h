// The form window's styles, straight from the form's settings: its frame (border style, popup
// frame, caption buttons), its kind (layered, shaped) and its start state; and the frame a border
// style change at run time gives it.
#pragma once

#include "forms/form_settings.h"

#include <windows.h>

namespace vz {

struct WindowStyles {
    DWORD style = 0;
    DWORD exStyle = 0;
};

// An ordinary, layered or shaped form window as its record places it (not embedded, not full
// screen).
WindowStyles formWindowStyles(const FormSettings& settings);

// `current` with the frame of `border` (the border style slot): the tool-window, sizing-border
// and border bits as the style has them, a dialog frame added; every other bit kept.
WindowStyles withBorderStyle(WindowStyles current, BorderStyle border);

} // namespace vz
