// A device-dependent bitmap from the bytes of a bitmap file, for the splash screen and the
// shape masks: the bytes are checked by readBmp first, and the system is handed pointers into
// the checked bytes only.
#pragma once

#include "platform/win_handles.h"

#include <cstdint>
#include <span>

namespace vz {

// A bitmap compatible with the screen; empty when readBmp refuses the bytes or the system
// cannot make the bitmap.
UniqueBitmap screenBitmapFromBmp(std::span<const std::uint8_t> file);

} // namespace vz
