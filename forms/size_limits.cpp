/*
 * Stores a form's smallest and largest size and clamps a given size to them once set has turned
 * the limits on.
 */
#include "forms/size_limits.h"

#include <algorithm>

namespace vz {

namespace {

int within(int value, int minimum, int maximum) {
    if (value < minimum) {
        return minimum;
    }
    return value > maximum ? maximum : value;
}

} // namespace

void SizeLimits::set(int maxWidth, int maxHeight, int minWidth, int minHeight) noexcept {
    minimum_ = WindowSize{minWidth, minHeight};
    maximum_ = WindowSize{std::max(maxWidth, minWidth), std::max(maxHeight, minHeight)};
    on_ = true;
}

std::optional<WindowSize> SizeLimits::correctionFor(WindowSize size) const noexcept {
    if (!on_ || correcting_) {
        return std::nullopt;
    }
    // Width and height are clamped separately: with limits of 200x100 to 800x600, a size of
    // 1000x50 becomes 800x100.
    const WindowSize corrected{within(size.width, minimum_.width, maximum_.width),
                               within(size.height, minimum_.height, maximum_.height)};
    if (corrected == size) {
        return std::nullopt;
    }
    return corrected;
}

} // namespace vz
