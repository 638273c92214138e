// The settings one form is created from: the fields of its form record that window creation
// and movie loading read, in plain form (movie unscrambled, mask image unpacked), and names for
// the record's coded fields. The project container keeps the numbers; the codes are the same.
// Portable.
#pragma once

#include "platform/byte_source.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vz {

// How the form window is made. Any other stored number makes an ordinary window.
enum class WindowType : std::int32_t {
    Normal = 0,
    Layered = 1,     // one opacity for the whole window, with fades
    Shaped = 2,      // cut to the region of the mask image
    Transparent = 3, // the movie's own alpha over the desktop
};

// The frame of the form window, stored as 0 to 5 in this order. Any other stored number makes a
// standard frame.
enum class BorderStyle : std::int32_t { Standard, SizeableStandard, Tool, SizeableTool, Dialog, None };

// The border style slot's names: "standard", "sizeablestandard", "tool", "sizeabletool",
// "dialog", "noborder"; nothing for any other text (the names are exact).
std::optional<BorderStyle> borderStyleFromName(const std::wstring& name);

// Any other stored number starts the window in its normal state.
enum class InitialState : std::int32_t {
    Normal = 0,
    Minimised = 1,
    Maximised = 2,
};

// What a mouse button does over the movie. Any other stored number behaves like Ignore.
enum class ButtonMode : std::int32_t {
    Send = 0,   // the press goes to the movie
    Ignore = 1, // nothing happens
    Drag = 2,   // the press drags the window
};

// The button slots' keywords: "send", "ignore", "drag"; nothing for any other text.
std::optional<ButtonMode> buttonModeFromName(const std::wstring& name);

struct FormSettings {
    std::wstring name;
    bool centred = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t positionUnit = 0; // 0 pixels, 1 percent of the primary screen
    std::int32_t width = 0;        // client size
    std::int32_t height = 0;
    std::int32_t sizeUnit = 0; // 0 pixels, 1 percent of the primary screen
    WindowType windowType = WindowType::Normal;
    BorderStyle borderStyle = BorderStyle::Standard;
    bool maximizeBox = false;
    bool minimizeBox = false;
    bool systemMenu = false;
    InitialState initialState = InitialState::Normal;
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
    ButtonMode leftButton = ButtonMode::Send;
    ButtonMode middleButton = ButtonMode::Send;
    ButtonMode rightButton = ButtonMode::Send;
    std::wstring title = L"form";
    bool fixedPlayerSize = false;
    std::uint32_t surroundColor = 0; // 0xRRGGBB
    std::int32_t playerWidth = 0;
    std::int32_t playerHeight = 0;
    // The movie, unscrambled: held in memory, or read from the container's file when the player
    // reads it. None, or fewer than 4 bytes (no version byte), fails loading.
    SharedBytes movie;
    // The record's second movie, unscrambled (null when none): a screen saver's preview plays it.
    SharedBytes previewMovie;
    // A shaped form's mask (a BMP file image), when the record carries one that unpacks.
    std::optional<std::vector<std::uint8_t>> maskImage;
};

} // namespace vz
