// Where a form's window goes and how big its client area is, from its settings and the primary
// screen's size. Portable arithmetic, kept apart so it is tested natively.
#pragma once

#include "forms/form_settings.h"

#include <cstdint>

namespace vz {

struct FormPlacement {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0; // client size
    std::int32_t height = 0;
};

// `value` percent of `screenExtent`, truncated towards zero. The factor is the single-precision
// 0.01 widened to double, so 50 percent of 1024 gives 511.
std::int32_t percentOfScreen(std::int32_t screenExtent, std::int32_t value);

// Size in pixels or percent (other units give 0); position centred, in pixels or in percent
// (other units give 0). Centring halves each extent with truncation before subtracting.
FormPlacement computePlacement(const FormSettings& settings, std::int32_t screenWidth,
                               std::int32_t screenHeight);

// Scale name sent to the player for the scaling flags.
const wchar_t* scaleName(bool scalingOn, bool showAllScaling);

} // namespace vz
