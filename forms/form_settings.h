// The settings one form is created from: the fields of its form record that window creation
// and movie loading read, in plain form (movie unscrambled, mask image unpacked). Portable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vz {

struct FormSettings {
    std::wstring name;
    bool centred = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t positionUnit = 0; // 0 pixels, 1 percent of the primary screen
    std::int32_t width = 0;        // client size
    std::int32_t height = 0;
    std::int32_t sizeUnit = 0;   // 0 pixels, 1 percent of the primary screen
    std::int32_t windowType = 0; // 0 normal, 1 layered, 2 shaped, 3 transparent
    std::int32_t borderStyle = 0;
    bool maximizeBox = false;
    bool minimizeBox = false;
    bool systemMenu = false;
    std::int32_t initialState = 0; // 1 minimised, 2 maximised
    bool scalingOn = false;
    bool showAllScaling = false;
    bool visibleAtStart = false;
    bool alwaysOnTop = false;
    std::int32_t alpha = 0;
    std::int32_t fadeIn = 0; // exactly 1 switches the fade on
    std::int32_t fadeOut = 0;
    bool escapeCloses = false;
    bool altF4Closes = false;
    std::uint32_t backgroundColor = 0; // 0xRRGGBB
    bool popupFrame = true;
    std::int32_t leftButton = 0; // 0 send, 1 ignore, 2 drag
    std::int32_t middleButton = 0;
    std::int32_t rightButton = 0;
    std::wstring title = L"form";
    bool fixedPlayerSize = false;
    std::uint32_t surroundColor = 0; // 0xRRGGBB
    std::int32_t playerWidth = 0;
    std::int32_t playerHeight = 0;
    // The movie, unscrambled. Fewer than 4 bytes (no version byte) fails loading.
    std::vector<std::uint8_t> movie;
    // A shaped form's mask (a BMP file image), when the record carries one that unpacks.
    std::optional<std::vector<std::uint8_t>> maskImage;
};

} // namespace vz
