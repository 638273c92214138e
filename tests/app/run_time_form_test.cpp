// A form made at run time (pelk.Application.createForm) as the user sees it: created from the
// record the application derives from the request, over a recording stand-in player.
#include "app/form_settings_conversion.h"
#include "app/runtime_host.h"
#include "forms/form.h"
#include "forms/form_settings.h"
#include "tests/support/fake_player_host.h"
#include "tests/support/fake_swf.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <filesystem>
#include <memory>

namespace vz {
namespace {

using test::FakePlayerHost;
using test::FakeServices;

class RunTimeFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);
        registerFormWindowClass(GetModuleHandleW(nullptr));
    }
    // The form createForm makes for `request`, as form 1 (not the main form).
    Form* make(const RunTimeFormRequest& request) {
        form = std::make_unique<Form>(1, nullptr, GetModuleHandleW(nullptr), nullptr, player, services);
        const std::wstring temp = std::filesystem::temp_directory_path().wstring();
        EXPECT_TRUE(form->createFromSettings(GetModuleHandleW(nullptr), runTimeFormSettings(request), temp));
        return form.get();
    }
    static RunTimeFormRequest request(std::int32_t frameStyle, std::int32_t windowKind) {
        RunTimeFormRequest r;
        r.name = L"second";
        r.x = 10;
        r.y = -20;
        r.width = 240;
        r.height = 180;
        r.frameStyle = frameStyle;
        r.windowKind = windowKind;
        test::MovieRecipe movie;
        movie.version = 9;
        r.movie = test::makeMovie(movie);
        return r;
    }

    FakePlayerHost player;
    FakeServices services;
    std::unique_ptr<Form> form;
};

// Catches a run-time form placed centred, in percent or at its client origin, sized as a window
// instead of a client area, made hidden, minimised, maximised, topmost, translucent or fading,
// scaled other than to fit, with a fixed player size, captioned other than "form", named other
// than asked, or left without its movie.
TEST_F(RunTimeFormTest, AppearsWhereAndAsLargeAsAsked) {
    Form* f = make(request(0, 0));
    HWND w = f->getWindow();
    EXPECT_EQ(f->getX(), 10);
    EXPECT_EQ(f->getY(), -20);
    RECT client{};
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 240);
    EXPECT_EQ(client.bottom, 180);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_FALSE(IsIconic(w));
    EXPECT_FALSE(IsZoomed(w));
    EXPECT_FALSE(GetWindowLongPtrW(w, GWL_EXSTYLE) & (WS_EX_TOPMOST | WS_EX_LAYERED));
    EXPECT_FALSE(f->fadeInEnabled());
    EXPECT_EQ(f->getAlpha(), 255);
    EXPECT_EQ(f->getTitle(), L"form");
    EXPECT_EQ(f->name, L"second");
    // No fixed player size: the player fills the client area.
    RECT playerArea{};
    GetClientRect(f->playerWindow(), &playerArea);
    EXPECT_EQ(playerArea.right, 240);
    EXPECT_EQ(playerArea.bottom, 180);
    EXPECT_EQ(player.scale, L"ExactFit");
    EXPECT_EQ(player.memoryMovieSize, request(0, 0).movie.size());
}

// Catches the request's frame style and window kind swapped or ignored, and a form made without
// its caption, caption buttons or system menu (a record left with the caption-less frame).
TEST_F(RunTimeFormTest, FrameStyleAndWindowKindComeFromTheRequest) {
    const DWORD buttons = WS_CAPTION | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_SYSMENU;
    struct Case {
        const char* keyword;
        std::int32_t frameStyle;
        std::int32_t windowKind;
        DWORD style;   // expected among `mask`
        DWORD exStyle; // expected among WS_EX_TOOLWINDOW | WS_EX_LAYERED
        bool transparent;
    };
    const DWORD mask = WS_POPUP | WS_CAPTION | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_SYSMENU | WS_THICKFRAME;
    const Case cases[] = {
        {"standard", 0, 0, buttons, 0, false},
        {"sizeablestandard", 1, 0, buttons | WS_THICKFRAME, 0, false},
        {"tool", 2, 0, buttons, WS_EX_TOOLWINDOW, false},
        {"sizeabletool", 3, 0, buttons | WS_THICKFRAME, WS_EX_TOOLWINDOW, false},
        // A transparent form's window is an overlapped one whatever the frame style.
        {"transparent", 0, 3, WS_CAPTION | WS_SYSMENU, WS_EX_LAYERED, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        Form* f = make(request(c.frameStyle, c.windowKind));
        HWND w = f->getWindow();
        EXPECT_EQ(f->transparent, c.transparent);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(w, GWL_STYLE)) & mask, c.style);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(w, GWL_EXSTYLE)) &
                      static_cast<DWORD>(WS_EX_TOOLWINDOW | WS_EX_LAYERED),
                  c.exStyle);
    }
}

// Catches a run-time form that closes on Escape, or does not close on Alt+F4.
TEST_F(RunTimeFormTest, AltF4ClosesItAndEscapeDoesNot) {
    Form* f = make(request(0, 0));
    SendMessageW(f->getWindow(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(services.removed.empty());
    SendMessageW(f->getWindow(), WM_SYSKEYDOWN, VK_F4, 1 << 29);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(services.removed, std::vector<std::int32_t>{1});
}

} // namespace
} // namespace vz
