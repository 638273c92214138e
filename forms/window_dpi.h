// DPI of windows as the system reports it, for forms in a DPI-aware application (the manifest's
// choice): where Windows has per-window DPI (Windows 10 1607 and later) the window's own, else
// the system's. On older systems, and for an application that is not per-monitor aware, the two
// are the same.
#pragma once

#include <windows.h>

namespace vz {

// The DPI a window is shown at; the system's when the system has no per-window DPI.
UINT windowDpi(HWND window);

// The DPI the frame sizes of AdjustWindowRectEx are computed for in this thread.
UINT systemDpi();

// The window rectangle around a client rectangle with the frame of `dpi` (AdjustWindowRectEx
// where the system has no DPI-specific version).
void adjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, UINT dpi);

} // namespace vz
