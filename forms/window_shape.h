// A form window's shape from a mask image: every pure black pixel of the mask is cut away. A
// shaped form also paints the mask's picture once its movie is loaded.
#pragma once

#include "platform/win_handles.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace vz {

class WindowShape {
public:
    // Cut to the region of a mask (a shaped form, or a shape set at run time).
    bool shaped() const noexcept { return shaped_; }
    void setShaped(bool shaped) noexcept { shaped_ = shaped; }
    // Reads the mask (a BMP file image) in place of the one held; false when it is none.
    bool load(const std::vector<std::uint8_t>& image);
    // Cuts `window` to the mask's region at the offset; nothing without a mask.
    void apply(HWND window, int xOffset, int yOffset) const;
    // The window has its whole rectangle again.
    void clear(HWND window);
    // The mask's picture at the client area's origin, for a shaped form with a mask.
    void paint(HDC dc) const;
    // Gives the mask up (a closed form).
    void release() noexcept { mask_.reset(); }

private:
    UniqueBitmap mask_;
    bool shaped_ = false;
};

} // namespace vz
