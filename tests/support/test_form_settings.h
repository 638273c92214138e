// The settings of the forms that tests make for real: a visible, fully opaque form of the given
// client size at the given position, playing the smallest movie that loads (version 9, from
// memory). Each test then sets what it is about. Portable.
#pragma once

#include "forms/form_settings.h"

#include <cstdint>
#include <vector>

namespace vz::test {

// The smallest movie that loads: the signature and version 9, no body.
inline std::vector<std::uint8_t> movieOfVersion9() {
    return {'F', 'W', 'S', 9, 0, 0, 0, 0};
}

inline FormSettings formSettings(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    FormSettings s;
    s.x = x;
    s.y = y;
    s.width = width;
    s.height = height;
    s.visibleAtStart = true;
    s.alpha = 255;
    s.movie = bytesInMemory(movieOfVersion9());
    return s;
}

} // namespace vz::test
