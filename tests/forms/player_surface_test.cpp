// The player surface's two kinds over the recording stand-in player: a plain pop-up stands in for
// the form window, a counting sink for the form's handling of the player's messages.
#include "forms/player_surface.h"
#include "platform/win_handles.h"
#include "tests/support/fake_player_host.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vz {
namespace {

class CountingSink final : public PlayerMessageSink {
public:
    LRESULT onPlayerMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_APP + 7) {
            ++seen;
            return 0;
        }
        return DefSubclassProc(window, message, wParam, lParam);
    }
    int seen = 0;
};

class PlayerSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.reset(CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 100, 80, 300, 200, nullptr,
                                   nullptr, GetModuleHandleW(nullptr), nullptr));
        ASSERT_TRUE(form);
    }
    int destroyed() const {
        return static_cast<int>(std::count(host.calls.begin(), host.calls.end(), L"destroy"));
    }
    static RECT rectIn(HWND window, HWND parent) {
        RECT r{};
        GetWindowRect(window, &r);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    static RECT screenRect(HWND window) {
        RECT r{};
        GetWindowRect(window, &r);
        return r;
    }

    test::FakePlayerHost host;
    CountingSink sink;
    UniqueWindow form;
};

// Catches the wrong window subclassed (the form would miss the player's input), a player that
// is not given back through the host or is given back twice, and a subclass left on a window
// after the surface released it.
TEST_F(PlayerSurfaceTest, EachKindSubclassesItsInputWindowAndGivesThePlayerBackOnce) {
    for (const bool transparent : {false, true}) {
        SCOPED_TRACE(transparent ? "transparent" : "windowed");
        host.calls.clear();
        sink.seen = 0;
        HWND input = nullptr;
        {
            std::unique_ptr<PlayerSurface> surface;
            if (transparent) {
                auto made = std::make_unique<TransparentPlayerSurface>(host, sink);
                ASSERT_TRUE(made->create(form.get(), 100, 80, 300, 200));
                surface = std::move(made);
            } else {
                auto made = std::make_unique<WindowedPlayerSurface>(host, sink);
                ASSERT_TRUE(made->create(form.get(), RECT{0, 0, 300, 200}));
                surface = std::move(made);
            }
            EXPECT_EQ(surface->transparent(), transparent);
            input = surface->inputWindow();
            ASSERT_NE(input, nullptr);
            EXPECT_EQ(input == surface->window(), transparent)
                << "a windowed player's input is the control's";
            EXPECT_TRUE(surface->isPlayerWindow(input));
            EXPECT_TRUE(surface->isPlayerWindow(surface->window()));
            EXPECT_FALSE(surface->isPlayerWindow(form.get()));
            surface->subclass();
            SendMessageW(input, WM_APP + 7, 0, 0);
            EXPECT_EQ(sink.seen, 1);
            EXPECT_EQ(surface->armedCaptureWindow(), transparent ? surface->window() : nullptr);
        }
        EXPECT_EQ(destroyed(), 1);
        EXPECT_FALSE(IsWindow(input));
    }
    // Released at a close: stopped, unsubclassed, given back; the destructor has nothing left.
    {
        WindowedPlayerSurface surface(host, sink);
        ASSERT_TRUE(surface.create(form.get(), RECT{0, 0, 300, 200}));
        surface.subclass();
        host.calls.clear();
        surface.release();
        EXPECT_EQ(surface.window(), nullptr);
        EXPECT_EQ(host.calls, (std::vector<std::wstring>{L"stop", L"destroy"}));
        EXPECT_EQ(surface.inputWindow(), nullptr);
    }
    EXPECT_EQ(destroyed(), 1);
}

// Catches a fixed-size player that fills the area or is not centred (at creation and in a smaller
// area, above a status bar), a free one that does not fill it, and a transparent player that
// does not cover the form window's rectangle after the form moves.
TEST_F(PlayerSurfaceTest, PlacingFollowsTheKind) {
    WindowedPlayerSurface fixed(host, sink);
    fixed.setFixedSize(100, 60, RGB(1, 2, 3));
    ASSERT_TRUE(fixed.create(form.get(), RECT{0, 0, 300, 200}));
    RECT r = rectIn(fixed.window(), form.get());
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 70);
    EXPECT_EQ(r.right - r.left, 100);
    fixed.place(form.get(), RECT{0, 0, 300, 160});
    r = rectIn(fixed.window(), form.get());
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.bottom - r.top, 60);
    fixed.release();

    WindowedPlayerSurface free(host, sink);
    ASSERT_TRUE(free.create(form.get(), RECT{0, 0, 300, 200}));
    free.place(form.get(), RECT{0, 0, 300, 170});
    r = rectIn(free.window(), form.get());
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 300);
    EXPECT_EQ(r.bottom, 170);

    TransparentPlayerSurface over(host, sink);
    ASSERT_TRUE(over.create(form.get(), 100, 80, 300, 200));
    MoveWindow(form.get(), 140, 90, 250, 150, TRUE);
    over.place(form.get(), RECT{0, 0, 10, 10});
    r = screenRect(over.window());
    EXPECT_EQ(r.left, 140);
    EXPECT_EQ(r.top, 90);
    EXPECT_EQ(r.right - r.left, 250);
    MoveWindow(over.window(), 0, 0, 20, 20, TRUE);
    over.playerMoved(form.get());
    EXPECT_EQ(screenRect(over.window()).left, 140) << "the player goes back over the form";
}

// Catches a windowed form's opacity not clamped or not making the form window layered, one
// reported for a form without a window, and a transparent form's opacity not going to the
// player's layer.
TEST_F(PlayerSurfaceTest, OpacityActsOnTheKindsWindow) {
    WindowedPlayerSurface windowed(host, sink);
    EXPECT_EQ(windowed.opacity(), 255);
    EXPECT_FALSE(windowed.setOpacity(nullptr, 10));
    EXPECT_EQ(windowed.opacity(), 255);
    ASSERT_TRUE(windowed.setOpacity(form.get(), 300));
    EXPECT_NE(GetWindowLongPtrW(form.get(), GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    EXPECT_EQ(windowed.opacity(), 255);
    ASSERT_TRUE(windowed.setOpacity(form.get(), -4));
    BYTE alpha = 99;
    GetLayeredWindowAttributes(form.get(), nullptr, &alpha, nullptr);
    EXPECT_EQ(alpha, 0);
    EXPECT_EQ(windowed.opacity(), 0);

    UniqueWindow other(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                       GetModuleHandleW(nullptr), nullptr));
    TransparentPlayerSurface transparent(host, sink);
    ASSERT_TRUE(transparent.create(other.get(), 0, 0, 50, 50));
    EXPECT_TRUE(transparent.setOpacity(other.get(), 120));
    EXPECT_EQ(host.alpha[transparent.window()], 120);
    EXPECT_EQ(transparent.opacity(), 120);
    EXPECT_EQ(GetWindowLongPtrW(other.get(), GWL_EXSTYLE) & WS_EX_LAYERED, 0)
        << "the form window is untouched";
}

} // namespace
} // namespace vz
