// Forms of a DPI-aware application: the client size the record asks for, and the rectangle
// Windows suggests when a form reaches a monitor of another DPI (WM_DPICHANGED, which only a
// per-monitor aware application receives; sent here as Windows sends it).
#include "forms/window_dpi.h"
#include "tests/forms/window_test_fixture.h"

#include <commctrl.h>

namespace vz {
namespace {

class FormDpiTest : public test::FormWindowFixture {
protected:
    Form* make(bool fixedPlayer, bool withBar) {
        FormSettings s = test::formSettings(60, 50, 240, 180);
        s.borderStyle = BorderStyle::SizeableStandard;
        s.popupFrame = false;
        s.systemMenu = true;
        s.fixedPlayerSize = fixedPlayer;
        s.playerWidth = 100;
        s.playerHeight = 80;
        Form* form = create(0, s);
        EXPECT_NE(form, nullptr);
        if (form != nullptr && withBar) {
            form->showStatusBar();
        }
        return form;
    }
    static RECT rectIn(HWND window, HWND parent) {
        RECT r{};
        GetWindowRect(window, &r);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
};

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Catches a form created with another client size than its record's (the frame measured for the
// wrong DPI), a suggested rectangle ignored or taken only in part, and the player or the status
// bar left where they were for the old size; a fixed-size player keeps its size, centred again.
TEST_F(FormDpiTest, FormTakesTheSuggestedRectangle) {
    struct Case {
        const char* what;
        bool fixedPlayer;
        bool withBar;
    };
    const Case cases[] = {
        {"player filling the form", false, false},
        {"with a status bar", false, true},
        {"fixed-size player", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form* form = make(c.fixedPlayer, c.withBar);
        ASSERT_NE(form, nullptr);
        HWND window = form->getWindow();
        RECT client{};
        GetClientRect(window, &client);
        EXPECT_EQ(client.right, 240);
        EXPECT_EQ(windowDpi(window), systemDpi());

        // 150 %: the rectangle Windows suggests is the old one scaled, here moved too.
        RECT before{};
        GetWindowRect(window, &before);
        const RECT suggested{before.left + 30, before.top + 20,
                             before.left + 30 + (before.right - before.left) * 3 / 2,
                             before.top + 20 + (before.bottom - before.top) * 3 / 2};
        EXPECT_EQ(
            SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested)),
            0);
        RECT after{};
        GetWindowRect(window, &after);
        EXPECT_TRUE(sameRect(after, suggested))
            << after.left << "," << after.top << " " << after.right << "," << after.bottom;
        GetClientRect(window, &client);
        int playerArea = client.bottom;
        if (c.withBar) {
            const RECT bar = rectIn(form->statusBar(), window);
            EXPECT_EQ(bar.bottom, client.bottom);
            EXPECT_EQ(bar.right, client.right);
            playerArea = bar.top;
        }
        const RECT player = rectIn(form->playerWindow(), window);
        if (c.fixedPlayer) {
            EXPECT_EQ(player.right - player.left, 100);
            EXPECT_EQ(player.bottom - player.top, 80);
            EXPECT_EQ(player.left, client.right / 2 - 50);
            EXPECT_EQ(player.top, playerArea / 2 - 40);
        } else {
            EXPECT_TRUE(sameRect(player, RECT{0, 0, client.right, playerArea}))
                << player.right << " x " << player.bottom << " in " << client.right << " x " << playerArea;
        }
        forms.clear();
    }
}

} // namespace
} // namespace vz
