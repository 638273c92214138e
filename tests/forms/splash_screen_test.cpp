// The splash screen: which images it shows, its time, and the event its closing raises in the
// movie on either route.
#include "forms/splash_screen.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/fake_form.h"
#include "tests/support/message_pump.h"

#include <gtest/gtest.h>

#include <vector>

namespace vz {
namespace {

// A 2x2 24-bit bitmap file.
std::vector<std::uint8_t> smallBitmapFile() {
    return test::buildBmp(test::BmpRecipe{});
}

// Catches a splash that shows for non-BMP bytes (and would never close), or never closes.
TEST(SplashScreenTest, ShowsOnlyBitmapsAndClosesAfterItsTime) {
    SplashScreen splash;
    const std::vector<std::uint8_t> notBmp = {'P', 'N', 'G', 0, 1, 2, 3};
    EXPECT_FALSE(splash.show(GetModuleHandleW(nullptr), notBmp, 50, nullptr, 0, 0, 10, 10, nullptr));
    ASSERT_TRUE(
        splash.show(GetModuleHandleW(nullptr), smallBitmapFile(), 60, nullptr, 10, 10, 40, 40, nullptr));
    EXPECT_TRUE(IsWindowVisible(splash.window()));
    const DWORD start = GetTickCount();
    while (!splash.closed() && GetTickCount() - start < 5000) {
        test::pumpFor(10);
    }
    EXPECT_TRUE(splash.closed());
    EXPECT_GE(GetTickCount() - start, 50u);
    splash.destroy();
    EXPECT_EQ(splash.window(), nullptr);
}

// Catches the texts the splash really sends when it closes (the handler onSplashClosed with its one
// empty argument, then the structured event SplashClosed of Application with status true) being
// wrong on either route, and a handler that opens a message box (a modal loop in which the splash's
// timer still ticks) finding the splash open or getting the event twice.
TEST(SplashScreenTest, ClosingRaisesSplashClosedOnceOnEitherRoute) {
    struct Case {
        const char* what;
        bool direct;
        std::vector<test::Call> expected;
    };
    const std::wstring eventValue = L"pelk.__dispatchEvent";
    const std::wstring fields = L"SplashClosed!}}v{}!Application!}}v{}!!}}v{}!status<{z}>true";
    const Case cases[] = {
        {"bridge route",
         false,
         {{L"setCallFunctionVariable", {L"onSplashClosed", L""}},
          {L"setCallFunctionVariable", {eventValue, fields}}}},
        {"direct route",
         true,
         {{L"invokeMovieCallback",
           {L"<invoke name=\"PELKAS3EVENTCALLBACK\"><arguments><string>onSplashClosed!}}v{}!</string>"
            L"</arguments></invoke>"}},
          {L"setCallFunctionVariable", {eventValue, fields}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeForm target{0};
        target.flash9Ready = c.direct;
        SplashScreen splash;
        bool closedInHandler = false;
        bool boxShown = false;
        target.onCall = [&](const test::Call& call) {
            const bool handler =
                call.arguments[0] == L"onSplashClosed" || call.operation == L"invokeMovieCallback";
            if (handler && !boxShown) {
                boxShown = true;
                closedInHandler = splash.closed();
                // The handler's message box: the loop runs the splash's timer messages too.
                test::pumpFor(150);
            }
        };
        ASSERT_TRUE(
            splash.show(GetModuleHandleW(nullptr), smallBitmapFile(), 30, nullptr, 10, 10, 40, 40, &target));
        const DWORD start = GetTickCount();
        while (!splash.closed() && GetTickCount() - start < 5000) {
            test::pumpFor(10);
        }
        test::pumpFor(100);
        EXPECT_TRUE(closedInHandler);
        EXPECT_EQ(target.movieCalls(), c.expected);
        splash.destroy();
    }
}

} // namespace
} // namespace vz
