// The two colour notations the runtime meets: the project's and the player's 0xRRGGBB, and the
// Windows colour value (COLORREF) 0x00BBGGRR. Portable: no Windows header.
#pragma once

#include <cstdint>

namespace vz {

// 0xRRGGBB to 0x00BBGGRR; the top byte of the input is dropped.
constexpr std::uint32_t colorRefFromRgb(std::uint32_t rgb) noexcept {
    return ((rgb >> 16) & 0xFFu) | (rgb & 0xFF00u) | ((rgb & 0xFFu) << 16);
}

// 0x00BBGGRR to 0xRRGGBB; the top byte of the input is dropped. The same swap as above.
constexpr std::uint32_t rgbFromColorRef(std::uint32_t colorRef) noexcept {
    return colorRefFromRgb(colorRef);
}

} // namespace vz
