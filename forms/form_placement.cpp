/*
 * Turns a form's settings and the screen size into a position and client size, with percentages
 * going through percentOfScreen, and picks the player's scale name from two flags.
 */
#include "forms/form_placement.h"

namespace vz {

std::int32_t percentOfScreen(std::int32_t screenExtent, std::int32_t value) {
    constexpr float kOnePercent = 0.01f;
    // The product is formed in double, so it cannot overflow an integer; 100 percent of 1920 falls
    // just short and is cut to 1919.
    const double pixels = static_cast<double>(screenExtent) * static_cast<double>(kOnePercent) * value;
    return static_cast<std::int32_t>(pixels);
}

FormPlacement computePlacement(const FormSettings& settings, std::int32_t screenWidth,
                               std::int32_t screenHeight) {
    FormPlacement p;
    if (settings.sizeUnit == 0) {
        p.width = settings.width;
        p.height = settings.height;
    } else if (settings.sizeUnit == 1) {
        p.width = percentOfScreen(screenWidth, settings.width);
        p.height = percentOfScreen(screenHeight, settings.height);
    }
    if (settings.centred) {
        // Needs the size computed above. Screen 1366 and width 801 give 683 - 400 = 283; a form
        // wider than the screen gets a negative x.
        p.x = screenWidth / 2 - p.width / 2;
        p.y = screenHeight / 2 - p.height / 2;
    } else if (settings.positionUnit == 0) {
        p.x = settings.x;
        p.y = settings.y;
    } else if (settings.positionUnit == 1) {
        p.x = percentOfScreen(screenWidth, settings.x);
        p.y = percentOfScreen(screenHeight, settings.y);
    }
    return p;
}

const wchar_t* scaleName(bool scalingOn, bool showAllScaling) {
    if (!scalingOn) {
        return L"NoScale";
    }
    return showAllScaling ? L"ShowAll" : L"ExactFit";
}

} // namespace vz
