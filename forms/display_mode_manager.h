// The process-wide display-mode manager: a DirectDraw object on the main form's window. Start-up
// only names the window; DirectDraw (and its library) is loaded by the first caller that needs the
// modes, so a project that never asks pays nothing for it. The mode list is kept for whoever
// wants it.
#pragma once

#include "platform/com_ptr.h"
#include "platform/win_handles.h"

#include <windows.h>

#include <ddraw.h>

#include <cstdint>
#include <vector>

namespace vz {

struct DisplayMode {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t refreshRate = 0; // Hz
};

class DisplayModeManager {
public:
    static DisplayModeManager& instance();

    DisplayModeManager() = default;
    ~DisplayModeManager();
    DisplayModeManager(const DisplayModeManager&) = delete;
    DisplayModeManager& operator=(const DisplayModeManager&) = delete;

    // Opens DirectDraw for the default driver, lists the display modes and sets the normal
    // cooperative level; false at the first failing call.
    bool initialise(HWND mainWindow);
    // Names the main window for a later open; loads nothing.
    void prepare(HWND mainWindow) noexcept { mainWindow_ = mainWindow; }
    // Opens DirectDraw on the prepared window unless it is open already; false when it cannot.
    bool ensureOpen();
    void release();

    bool isOpen() const noexcept { return static_cast<bool>(directDraw2_); }
    HWND mainWindow() const noexcept { return mainWindow_; }
    // Modes of at least 640 x 480 and 16 bits per pixel, one entry per size and refresh rate;
    // a 16-bit entry is raised to 32 bits when the same mode is also offered in 32 bits.
    const std::vector<DisplayMode>& modes() const noexcept { return modes_; }

    // The mode-list rule, also used by the enumeration callback.
    static void addMode(std::vector<DisplayMode>& modes, const DisplayMode& mode);

private:
    UniqueModule library_; // ddraw.dll, loaded on the first open; outlives the interfaces below
    ComPtr<IDirectDraw> directDraw_;
    ComPtr<IDirectDraw2> directDraw2_;
    HWND mainWindow_ = nullptr;
    std::vector<DisplayMode> modes_;
};

} // namespace vz
