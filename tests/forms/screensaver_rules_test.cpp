// The screensaver input rules of the player window procedure.
#include "forms/screensaver_rules.h"

#include <gtest/gtest.h>

namespace {

using vz::ScreensaverInput;
using vz::screensaverInputEnds;
using vz::ScreensaverOptions;

// Catches a first movement that already ends the screen saver instead of only being stored.
TEST(ScreensaverRules, FirstMovementOnlyStoresThePosition) {
    ScreensaverOptions form;
    EXPECT_FALSE(screensaverInputEnds(form, ScreensaverInput::MouseMove, 300, 200));
    EXPECT_EQ(form.firstCursorX, 300);
    EXPECT_EQ(form.firstCursorY, 200);
}

// Catches an "either coordinate" test where both must differ, and a stored position that is
// overwritten by later movements.
TEST(ScreensaverRules, LaterMovementsNeedBothCoordinatesChanged) {
    struct Case {
        int x, y;
        bool ends;
    };
    const Case cases[] = {
        {300, 200, false}, // same point
        {350, 200, false}, // horizontal only
        {300, 250, false}, // vertical only
        {301, 201, true},  // both
        {10, 10, true},
    };
    for (const Case& c : cases) {
        ScreensaverOptions form;
        ASSERT_FALSE(screensaverInputEnds(form, ScreensaverInput::MouseMove, 300, 200));
        EXPECT_EQ(screensaverInputEnds(form, ScreensaverInput::MouseMove, c.x, c.y), c.ends)
            << c.x << "," << c.y;
        EXPECT_EQ(form.firstCursorX, 300);
        EXPECT_EQ(form.firstCursorY, 200);
    }
}

// Catches the options applied to the wrong input, or "false" not switching off both mouse rules.
TEST(ScreensaverRules, OptionsGateTheirInputs) {
    struct Case {
        bool mouseMoveExits, keyPressExits;
        ScreensaverInput input;
        bool ends;
    };
    const Case cases[] = {
        {true, false, ScreensaverInput::KeyDown, false},
        {true, true, ScreensaverInput::KeyDown, true},
        {false, true, ScreensaverInput::KeyDown, true},
        {true, false, ScreensaverInput::LeftButtonDown, true},
        {false, false, ScreensaverInput::LeftButtonDown, false},
    };
    for (const Case& c : cases) {
        ScreensaverOptions form;
        form.mouseMoveExits = c.mouseMoveExits;
        form.keyPressExits = c.keyPressExits;
        EXPECT_EQ(screensaverInputEnds(form, c.input, 5, 5), c.ends);
    }
    // With mouseMoveExits off even a large movement after a stored position does nothing.
    ScreensaverOptions form;
    form.mouseMoveExits = false;
    form.firstCursorX = 1;
    form.firstCursorY = 1;
    EXPECT_FALSE(screensaverInputEnds(form, ScreensaverInput::MouseMove, 500, 500));
}

} // namespace
