// The form record createForm hands to the application for a form made at run time.
#include "app/runtime_host.h"
#include "forms/form_settings.h"

#include <gtest/gtest.h>

namespace {

// Catches a run-time form created with the wrong record: centred or in percent, without its
// caption buttons, hidden, show-all instead of exact-fit scaling, translucent, fading, closing on
// Escape or not on Alt+F4, or with the keyword's style and kind swapped.
TEST(RunTimeFormSettings, RecordOfAFormMadeByCreateForm) {
    vz::RunTimeFormRequest request;
    request.name = L"second";
    request.x = 10;
    request.y = -20;
    request.width = 640;
    request.height = 480;
    request.frameStyle = 4;
    request.windowKind = 3;
    request.movie = {'F', 'W', 'S', 9};
    const vz::FormSettings s = vz::runTimeFormSettings(request);
    EXPECT_EQ(s.name, L"second");
    EXPECT_FALSE(s.centred);
    EXPECT_EQ(s.x, 10);
    EXPECT_EQ(s.y, -20);
    EXPECT_EQ(s.positionUnit, 0);
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 480);
    EXPECT_EQ(s.sizeUnit, 0);
    EXPECT_EQ(s.borderStyle, 4);
    EXPECT_EQ(s.windowType, 3);
    EXPECT_TRUE(s.maximizeBox);
    EXPECT_TRUE(s.minimizeBox);
    EXPECT_TRUE(s.systemMenu);
    EXPECT_EQ(s.initialState, 0);
    EXPECT_TRUE(s.scalingOn);
    EXPECT_FALSE(s.showAllScaling);
    EXPECT_TRUE(s.visibleAtStart);
    EXPECT_FALSE(s.alwaysOnTop);
    EXPECT_EQ(s.alpha, 255);
    EXPECT_EQ(s.fadeIn, 0);
    EXPECT_EQ(s.fadeOut, 0);
    EXPECT_FALSE(s.escapeCloses);
    EXPECT_TRUE(s.altF4Closes);
    EXPECT_EQ(s.title, L"form");
    EXPECT_FALSE(s.fixedPlayerSize);
    EXPECT_EQ(s.movie, request.movie);
    EXPECT_FALSE(s.maskImage.has_value());
}

} // namespace
