// Forms run for real (windows, fade thread, movie loading) over a recording stand-in player.
#include "forms/form.h"
#include "forms/movie_files.h"
#include "forms/movie_loader.h"
#include "platform/flash_call_notification.h"
#include "platform/win_handles.h"
#include "tests/support/fake_form.h"
#include "tests/support/fake_player_host.h"
#include "tests/support/message_pump.h"
#include "window_test_fixture.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace vz {
namespace {

using test::FakePlayerHost;
using test::FakeServices;
namespace fs = std::filesystem;

std::vector<std::uint8_t> movieOfVersion(std::uint8_t version, std::size_t size = 32) {
    std::vector<std::uint8_t> movie(size, 0);
    movie[0] = 'F';
    movie[1] = 'W';
    movie[2] = 'S';
    movie[3] = version;
    for (std::size_t i = 4; i < size; ++i) {
        movie[i] = static_cast<std::uint8_t>(i * 7);
    }
    return movie;
}

std::vector<std::uint8_t> bridgeWithPlaceholder() {
    const std::string text = "FWS\x08 head !}id}! tail !}id}! end";
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

FormSettings basicSettings() {
    FormSettings s = test::formSettings(40, 30, 320, 200);
    s.popupFrame = false;
    s.systemMenu = true;
    s.title = L"Test form";
    s.movie = bytesInMemory(movieOfVersion(9));
    return s;
}

std::vector<std::uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// State and timer procedure of the modal test: records whether the other form was disabled
// while the modal loop ran, sets the result and hides the modal form to end the loop.
struct Probe {
    HWND other;
    HWND modal;
    FakeServices* services;
    bool otherWasDisabled;
};
Probe probe{};

void CALLBACK hideModalLater(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    probe.otherWasDisabled = !IsWindowEnabled(probe.other);
    probe.services->modal = L"\"done\"";
    ShowWindow(probe.modal, SW_HIDE);
}

class FormTest : public test::FormWindowFixture {
protected:
    void SetUp() override {
        FormWindowFixture::SetUp();
        services.bridge = bridgeWithPlaceholder();
    }
    static RECT windowRect(Form* form) {
        RECT r{};
        GetWindowRect(form->getWindow(), &r);
        return r;
    }
};

// --- placement and window styles ---

// Catches client sizes taken as window sizes, or a position ignored, at creation.
TEST_F(FormTest, ClientAreaHasTheRecordSizeAtTheRecordPosition) {
    Form* form = make(1, basicSettings());
    RECT client{};
    GetClientRect(form->getWindow(), &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 200);
    EXPECT_EQ(form->getX(), 40);
    EXPECT_EQ(form->getY(), 30);
    EXPECT_EQ(form->getTitle(), L"Test form");
    EXPECT_STREQ(form->getInitialTitle(), L"Test form");
}

// Catches a kiosk main form with a frame, not the screen's size, or given a border later; and a
// kiosk's other forms made full screen too.
TEST_F(FormTest, KioskMainFormIsABorderlessScreenForItsWholeLife) {
    services.kiosk = true;
    FormSettings s = basicSettings();
    s.borderStyle = BorderStyle::SizeableStandard;
    s.minimizeBox = s.maximizeBox = s.systemMenu = true;
    Form* main = make(0, s);
    HWND w = main->getWindow();
    const auto checkFullScreen = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(w, GWL_STYLE)) &
                      static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU),
                  static_cast<DWORD>(WS_POPUP));
        EXPECT_EQ(GetWindowLongPtrW(w, GWL_EXSTYLE) & (WS_EX_TOOLWINDOW | WS_EX_LAYERED), 0);
        const RECT r = windowRect(main);
        EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXSCREEN));
        EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYSCREEN));
    };
    checkFullScreen("created");
    main->setStyle(L"sizeablestandard");
    checkFullScreen("after setStyle");

    Form* other = make(1, s);
    EXPECT_NE(GetWindowLongPtrW(other->getWindow(), GWL_STYLE) & WS_CAPTION, 0) << "only the main form";
}

// Catches a wrong style for any border style, with or without the popup frame.
TEST_F(FormTest, WindowStylesFollowBorderStyleAndPopupFrame) {
    const DWORD caption = WS_CLIPCHILDREN | WS_CAPTION;
    const DWORD buttons = WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_SYSMENU;
    const DWORD popup = WS_POPUP | WS_CLIPCHILDREN | WS_BORDER | WS_SYSMENU;
    struct Case {
        BorderStyle border;
        bool popupFrame;
        DWORD style;
        DWORD exStyle;
    };
    const Case cases[] = {
        {BorderStyle::Standard, false, caption | buttons, 0},
        {BorderStyle::SizeableStandard, false, caption | buttons | WS_THICKFRAME, 0},
        {BorderStyle::Tool, false, caption | buttons, WS_EX_TOOLWINDOW},
        {BorderStyle::SizeableTool, false, caption | buttons | WS_THICKFRAME, WS_EX_TOOLWINDOW},
        {BorderStyle::Dialog, false, WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU, 0},
        {BorderStyle::None, false, WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU, 0},
        {BorderStyle::Standard, true, popup, 0},
        {BorderStyle::SizeableStandard, true, popup | WS_THICKFRAME, 0},
        {BorderStyle::Tool, true, popup, WS_EX_TOOLWINDOW},
        {BorderStyle::SizeableTool, true, popup | WS_THICKFRAME, WS_EX_TOOLWINDOW},
        {BorderStyle::Dialog, true, WS_POPUP | WS_CLIPCHILDREN | WS_DLGFRAME, 0},
        {BorderStyle::None, true, WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU, 0},
    };
    const DWORD mask = WS_POPUP | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                       WS_MAXIMIZEBOX;
    for (const Case& c : cases) {
        FormSettings s = basicSettings();
        s.borderStyle = c.border;
        s.popupFrame = c.popupFrame;
        s.minimizeBox = s.maximizeBox = s.systemMenu = true;
        Form* form = make(static_cast<std::int32_t>(forms.size()) + 1, s);
        SCOPED_TRACE(testing::Message()
                     << "border " << static_cast<int>(c.border) << " popup " << c.popupFrame);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(form->getWindow(), GWL_STYLE)) & mask, c.style);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(form->getWindow(), GWL_EXSTYLE)) &
                      static_cast<DWORD>(WS_EX_TOOLWINDOW | WS_EX_LAYERED),
                  c.exStyle);
        RECT client{};
        GetClientRect(form->getWindow(), &client);
        EXPECT_EQ(client.right, 320);
    }
}

// Catches the main form created without the splash, or forms other than the main one showing it.
TEST_F(FormTest, OnlyTheMainFormShowsTheSplash) {
    make(3, basicSettings());
    EXPECT_EQ(services.splashCount, 0);
    make(0, basicSettings());
    EXPECT_EQ(services.splashCount, 1);
}

// Catches the main form not taking the hidden owner window, or other forms ignoring theirs.
TEST_F(FormTest, MainFormIsOwnedByTheHiddenOwnerWindow) {
    HWND hidden = CreateWindowExW(WS_EX_TOOLWINDOW, kFormWindowClass, L"", 0, -128, -128, 64, 64, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    services.hiddenOwner = hidden;
    Form* main = make(0, basicSettings());
    EXPECT_EQ(GetWindow(main->getWindow(), GW_OWNER), hidden);
    Form* second = make(1, basicSettings(), true, main->getWindow());
    EXPECT_EQ(GetWindow(second->getWindow(), GW_OWNER), main->getWindow());
    forms.clear();
    DestroyWindow(hidden);
}

// Catches a fixed-size player stretched over the client area instead of centred.
TEST_F(FormTest, FixedPlayerSizeCentresThePlayer) {
    FormSettings s = basicSettings();
    s.fixedPlayerSize = true;
    s.playerWidth = 101;
    s.playerHeight = 51;
    Form* form = make(1, s);
    RECT r{};
    GetWindowRect(form->playerWindow(), &r);
    MapWindowPoints(nullptr, form->getWindow(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 320 / 2 - 101 / 2);
    EXPECT_EQ(r.top, 200 / 2 - 51 / 2);
    EXPECT_EQ(r.right - r.left, 101);
    // A resize keeps the size, centred anew.
    form->setWidth(L"600");
    GetWindowRect(form->playerWindow(), &r);
    MapWindowPoints(nullptr, form->getWindow(), reinterpret_cast<POINT*>(&r), 2);
    RECT client{};
    GetClientRect(form->getWindow(), &client);
    EXPECT_EQ(r.left, client.right / 2 - 101 / 2);
    EXPECT_EQ(r.right - r.left, 101);
    EXPECT_EQ(r.bottom - r.top, 51);
}

// Catches a player that does not follow the form's client area when the form is resized.
TEST_F(FormTest, PlayerFillsTheClientAreaAfterAResize) {
    Form* form = make(1, basicSettings());
    form->setWidth(L"500");
    form->setHeight(L"400");
    RECT client{};
    GetClientRect(form->getWindow(), &client);
    RECT player{};
    GetClientRect(form->playerWindow(), &player);
    EXPECT_EQ(player.right, client.right);
    EXPECT_EQ(player.bottom, client.bottom);
}

// --- geometry, caption and buttons ---

// Catches setters that move the wrong edge or read client instead of window sizes.
TEST_F(FormTest, GeometrySettersMoveTheWindowRectangle) {
    Form* form = make(1, basicSettings());
    form->setX(L"100");
    form->setY(L" 120");
    form->setWidth(L"333px");
    form->setHeight(L"222");
    RECT r = windowRect(form);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 120);
    EXPECT_EQ(r.right - r.left, 333);
    EXPECT_EQ(r.bottom - r.top, 222);
    EXPECT_EQ(form->getWidth(), 333);
    EXPECT_EQ(form->getHeight(), 222);
    form->setHeight(L"abc"); // no digits: 0
    EXPECT_LE(form->getHeight(), GetSystemMetrics(SM_CYMIN));
}

// Catches a caption read that overruns or returns more than 2047 characters.
TEST_F(FormTest, TitleIsCutAt2047Characters) {
    Form* form = make(1, basicSettings());
    form->setTitle(std::wstring(3000, L'x'));
    EXPECT_EQ(form->getTitle().size(), 2047u);
    form->setTitleUnicode(L"\u00e9t\u00e9");
    EXPECT_EQ(form->getTitle(), L"\u00e9t\u00e9");
}

// Catches caption buttons that are not added or removed.
TEST_F(FormTest, CaptionButtonsToggleTheirStyles) {
    Form* form = make(1, basicSettings());
    HWND w = form->getWindow();
    form->showMaxButton(true);
    form->showMinButton(true);
    EXPECT_TRUE(GetWindowLongPtrW(w, GWL_STYLE) & WS_MAXIMIZEBOX);
    EXPECT_TRUE(GetWindowLongPtrW(w, GWL_STYLE) & WS_MINIMIZEBOX);
    form->showMaxButton(false);
    form->showSysMenu(false);
    EXPECT_FALSE(GetWindowLongPtrW(w, GWL_STYLE) & WS_MAXIMIZEBOX);
    EXPECT_FALSE(GetWindowLongPtrW(w, GWL_STYLE) & WS_SYSMENU);
}

// Catches a wrong border change for any name, and an unknown name that changes styles or keeps topmost.
TEST_F(FormTest, SetStyleChangesBordersAndDropsTopmost) {
    struct Case {
        const wchar_t* name;
        bool tool;
        bool thick;
        bool border;
    };
    const Case cases[] = {
        {L"standard", false, false, true}, {L"sizeablestandard", false, true, true},
        {L"tool", true, false, true},      {L"sizeabletool", true, true, true},
        {L"dialog", false, false, true},   {L"noborder", false, false, false},
    };
    for (const Case& c : cases) {
        FormSettings s = basicSettings();
        s.alwaysOnTop = true;
        Form* form = make(static_cast<std::int32_t>(forms.size()) + 1, s);
        HWND w = form->getWindow();
        ASSERT_TRUE(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
        form->setStyle(c.name);
        SCOPED_TRACE(c.name);
        EXPECT_EQ((GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0, c.tool);
        EXPECT_EQ((GetWindowLongPtrW(w, GWL_STYLE) & WS_THICKFRAME) != 0, c.thick);
        EXPECT_EQ((GetWindowLongPtrW(w, GWL_STYLE) & WS_BORDER) != 0, c.border);
        EXPECT_FALSE(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
    }
    FormSettings s = basicSettings();
    s.alwaysOnTop = true;
    Form* form = make(50, s);
    HWND w = form->getWindow();
    const LONG_PTR before = GetWindowLongPtrW(w, GWL_STYLE);
    form->setStyle(L"Standard"); // unknown: compare is exact
    EXPECT_EQ(GetWindowLongPtrW(w, GWL_STYLE), before);
    EXPECT_FALSE(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

// Catches a status bar that grows the window twice or shrinks it when there is none.
TEST_F(FormTest, StatusBarGrowsTheWindowOnce) {
    Form* form = make(1, basicSettings());
    const int height = form->getHeight();
    form->hideStatusBar(); // none: nothing happens
    EXPECT_EQ(form->getHeight(), height);
    form->showStatusBar();
    const int grown = form->getHeight();
    EXPECT_GT(grown, height);
    form->showStatusBar();
    EXPECT_EQ(form->getHeight(), grown);
    ASSERT_TRUE(form->statusBar());
    form->setStatusText(L"ready");
    wchar_t text[32] = {};
    SendMessageW(form->statusBar(), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"ready");
    // The player is kept above the bar.
    RECT player{};
    GetWindowRect(form->playerWindow(), &player);
    RECT bar{};
    GetWindowRect(form->statusBar(), &bar);
    EXPECT_LE(player.bottom, bar.top);
    form->hideStatusBar();
    EXPECT_EQ(form->getHeight(), height);
    EXPECT_EQ(form->statusBar(), nullptr);
}

// Catches a shake that leaves the window displaced or resized, also for counts of 0 and below.
TEST_F(FormTest, ShakeEndsWhereItStarted) {
    Form* form = make(1, basicSettings());
    for (const wchar_t* count : {L"3", L"0", L"-2", L"x"}) {
        const RECT before = windowRect(form);
        form->shake(count);
        const RECT after = windowRect(form);
        EXPECT_EQ(after.left, before.left) << count;
        EXPECT_EQ(after.top, before.top) << count;
        EXPECT_EQ(after.right - after.left, before.right - before.left) << count;
    }
}

// Catches a move for indexes out of range, or a move of the top edge.
TEST_F(FormTest, MoveToMonitorIgnoresIndexesOutOfRange) {
    Form* form = make(1, basicSettings());
    const RECT before = windowRect(form);
    const int monitors = GetSystemMetrics(SM_CMONITORS);
    for (const std::wstring& index : {std::to_wstring(monitors), std::wstring(L"-1"), std::wstring(L"0")}) {
        form->moveToMonitor(index);
        const RECT after = windowRect(form);
        EXPECT_EQ(after.left, before.left) << index;
        EXPECT_EQ(after.top, before.top) << index;
    }
}

// Catches visibility texts compared without case, and hide/show that forget the player.
TEST_F(FormTest, SetVisibleHidesOnlyForExactlyFalse) {
    Form* form = make(1, basicSettings());
    form->setVisible(L"false");
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(IsWindowVisible(form->playerWindow()));
    form->setVisible(L"False");
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(IsWindowVisible(form->playerWindow()));
    EXPECT_FALSE(form->isCreated());
    EXPECT_EQ(form->getWindowState(), L"nor");
}

// Catches a modal loop that does not disable the other forms, return their state, or the result.
TEST_F(FormTest, ShowModalDisablesOtherFormsUntilHidden) {
    Form* other = make(1, basicSettings());
    FormSettings s = basicSettings();
    s.visibleAtStart = false;
    Form* modal = make(2, s);
    services.windows = {other->getWindow(), modal->getWindow()};
    probe = Probe{other->getWindow(), modal->getWindow(), &services, false};
    SetTimer(nullptr, 0, 50, &hideModalLater);
    const std::wstring result = modal->showModal();
    EXPECT_EQ(result, L"\"done\"");
    EXPECT_TRUE(probe.otherWasDisabled);
    EXPECT_TRUE(IsWindowEnabled(other->getWindow()));
    EXPECT_EQ(services.modalCleared, 1);
}

// --- opacity and fades ---

// Catches opacity not clamped, not read back, or a normal form that cannot be made translucent.
TEST_F(FormTest, SetAlphaClampsAndMakesAnyFormLayered) {
    Form* form = make(1, basicSettings());
    EXPECT_EQ(form->getAlpha(), 255);
    struct Case {
        const wchar_t* text;
        int expected;
    };
    for (const Case& c : {Case{L"300", 255}, Case{L"-5", 0}, Case{L"128", 128}, Case{L"none", 0}}) {
        form->setAlpha(c.text);
        EXPECT_TRUE(GetWindowLongPtrW(form->getWindow(), GWL_EXSTYLE) & WS_EX_LAYERED);
        BYTE alpha = 0;
        DWORD flags = 0;
        ASSERT_TRUE(GetLayeredWindowAttributes(form->getWindow(), nullptr, &alpha, &flags));
        EXPECT_EQ(alpha, c.expected) << c.text;
        EXPECT_EQ(form->getAlpha(), c.expected) << c.text;
    }
}

// Catches a transparent form whose opacity does not go to the player's layer alpha.
TEST_F(FormTest, TransparentFormOpacityGoesToThePlayer) {
    FormSettings s = basicSettings();
    s.windowType = WindowType::Transparent;
    s.alpha = 300;
    Form* form = make(1, s);
    EXPECT_TRUE(form->transparent);
    EXPECT_EQ(form->targetAlpha(), 255); // clamped at creation
    form->setAlpha(L"77");
    EXPECT_EQ(form->getAlpha(), 77);
    EXPECT_EQ(form->getPlayerWindow(), form->playerWindow());
}

// Catches a transparent form created although the display cannot show one.
TEST_F(FormTest, TransparentFormFailsWithoutTransparency) {
    player.transparency = false;
    FormSettings s = basicSettings();
    s.windowType = WindowType::Transparent;
    make(1, s, false);
}

// Catches a fade faster than one unit per step, one that never reaches its target, or fades on
// forms that are neither layered nor transparent.
TEST_F(FormTest, FadeInReachesTargetAtOneUnitPer10Ms) {
    FormSettings plain = basicSettings();
    plain.fadeIn = 1;
    Form* normal = make(1, plain);
    EXPECT_FALSE(normal->fadeInEnabled());

    FormSettings s = basicSettings();
    s.windowType = WindowType::Layered;
    s.fadeIn = 1;
    s.alpha = 60;
    const DWORD start = GetTickCount();
    Form* form = make(2, s);
    ASSERT_TRUE(form->fadeInEnabled());
    int highest = 0;
    bool tooFast = false;
    while (GetTickCount() - start < 10000) {
        test::pumpFor(15);
        BYTE alpha = 0;
        GetLayeredWindowAttributes(form->getWindow(), nullptr, &alpha, nullptr);
        const DWORD elapsed = GetTickCount() - start;
        // The fade cannot be ahead of the clock (one unit per 10 ms, plus timer granularity).
        if (alpha > elapsed / 10 + 3) {
            tooFast = true;
        }
        highest = std::max<int>(highest, alpha);
        if (alpha == 60) {
            break;
        }
    }
    EXPECT_FALSE(tooFast);
    EXPECT_EQ(highest, 60);
    EXPECT_EQ(form->currentAlpha(), 60);
}

// Catches a main form that ends the run before its fade-out, or never ends it.
TEST_F(FormTest, MainFormFadesOutThenRequestsTheExit) {
    FormSettings s = basicSettings();
    s.windowType = WindowType::Layered;
    s.fadeOut = 1;
    s.alpha = 20;
    Form* form = make(0, s);
    form->closeOrQuit();
    EXPECT_FALSE(form->exitRequested());
    EXPECT_TRUE(form->isVisible());
    const DWORD start = GetTickCount();
    while (!form->exitRequested() && GetTickCount() - start < 10000) {
        test::pumpFor(10);
    }
    EXPECT_TRUE(form->exitRequested());
    test::pumpFor(50);
    EXPECT_FALSE(form->isVisible());
}

// Catches the main form close without fade that does not end the run, and other forms that do.
TEST_F(FormTest, CloseRequestsEndTheRunOnlyForTheMainForm) {
    Form* second = make(1, basicSettings());
    SendMessageW(second->getWindow(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(second->exitRequested());
    EXPECT_FALSE(second->isVisible());
    EXPECT_TRUE(IsWindow(second->getWindow())); // never destroyed by a close request
    Form* main = make(0, basicSettings());
    SendMessageW(main->getWindow(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(main->exitRequested());
    EXPECT_FALSE(main->isVisible());
}

// Catches close() that leaves a non-main form reachable or keeps its player.
TEST_F(FormTest, CloseOfAFormRemovesItsPlayerAndRegistration) {
    Form* form = make(4, basicSettings());
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->playerWindow(), nullptr);
    ASSERT_EQ(services.removed.size(), 1u);
    EXPECT_EQ(services.removed[0], 4);
}

// State of the close-inside-a-call test's timer: the form to close from inside the modal loop,
// and the modal form that the timer then hides to end the loop.
struct CloseProbe {
    Form* target;
    HWND modal;
};
CloseProbe closeProbe{};

void CALLBACK closeTargetThenEndModal(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    FormInterface& target = *closeProbe.target;
    target.close();
    ShowWindow(closeProbe.modal, SW_HIDE);
}

// Catches a player (and its site and window) destroyed while a call into it or out of it is still
// on the stack: from the script call being answered, from a delivery into the movie, from a modal
// loop run inside a call, and when a later call holds the player as the deferred close comes due.
// Also catches a deferred close that never completes or leaves the form reachable.
TEST_F(FormTest, CloseInsideAPlayerCallWaitsForTheCallToReturn) {
    enum class From { ScriptCall, Delivery, ModalLoopInsideACall, LaterCallHoldsThePlayer };
    const struct {
        const char* what;
        From from;
    } cases[] = {
        {"the script call being answered", From::ScriptCall},
        {"a delivery into the movie", From::Delivery},
        {"a modal loop inside a script call", From::ModalLoopInsideACall},
        {"a later call while the close is due", From::LaterCallHoldsThePlayer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        forms.clear();
        player.calls.clear();
        services.removed.clear();
        Form* form = make(3, basicSettings());
        FormInterface& slots = *form;
        const HWND playerWindow = form->playerWindow();
        FlashCallNotification notice{{playerWindow, 0, kFlashCallNotifyCode}, L"<invoke name=\"x\"/>"};
        services.answer = L"<string>ok</string>";
        // Whether the player was still there at the end of the code that closed the form.
        bool playerKeptInside = false;
        bool closed = false;
        // Once: hiding the form raises events whose deliveries would close it again.
        auto closeHere = [&] {
            if (closed) {
                return;
            }
            closed = true;
            slots.close();
            playerKeptInside = form->playerWindow() == playerWindow && IsWindow(playerWindow);
        };
        switch (c.from) {
        case From::ScriptCall:
        case From::LaterCallHoldsThePlayer:
            services.onFlashCall = [&](FormInterface&) { closeHere(); };
            SendMessageW(form->getWindow(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
            break;
        case From::Delivery:
            player.onSetVariable = [&](const std::wstring&, const std::wstring&) { closeHere(); };
            slots.callMovieFunction(L"onSomething", L"", L"");
            break;
        case From::ModalLoopInsideACall: {
            FormSettings hidden = basicSettings();
            hidden.visibleAtStart = false;
            Form* modal = make(4, hidden);
            closeProbe = CloseProbe{form, modal->getWindow()};
            services.onFlashCall = [&](FormInterface&) {
                SetTimer(nullptr, 0, 0, &closeTargetThenEndModal);
                FormInterface& modalSlots = *modal;
                modalSlots.showModal();
                playerKeptInside = form->playerWindow() == playerWindow && IsWindow(playerWindow);
            };
            SendMessageW(form->getWindow(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
            break;
        }
        }
        services.onFlashCall = nullptr;
        player.onSetVariable = nullptr;
        EXPECT_TRUE(playerKeptInside);
        EXPECT_FALSE(form->isVisible()) << "hidden at once";
        EXPECT_EQ(services.removed, std::vector<std::int32_t>{3}) << "unreachable at once";
        if (c.from != From::Delivery) {
            EXPECT_EQ(player.calls.back(), L"return:<string>ok</string>") << "the call got its answer";
        }
        if (c.from == From::LaterCallHoldsThePlayer) {
            // Another call comes in before the deferred close's message, and runs a message loop
            // in which that message is dispatched: the player stays for it too.
            services.onFlashCall = [&](FormInterface&) {
                test::pumpFor(50);
                playerKeptInside = form->playerWindow() == playerWindow && IsWindow(playerWindow);
            };
            playerKeptInside = false;
            SendMessageW(form->getWindow(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
            services.onFlashCall = nullptr;
            EXPECT_TRUE(playerKeptInside);
        }
        test::pumpUntil([&] { return form->playerWindow() == nullptr; }, 5000);
        EXPECT_EQ(form->playerWindow(), nullptr) << "the close was completed";
        EXPECT_FALSE(IsWindow(playerWindow));
        EXPECT_EQ(std::count(player.calls.begin(), player.calls.end(), L"destroy"), 1);
    }
}

// Catches a fade thread stopped through a named event that another process could signal.
TEST_F(FormTest, FadeQuitEventHasNoName) {
    Form* form = make(1, basicSettings());
    ASSERT_NE(form->fadeQuitEvent(), nullptr);
    wchar_t name[64];
    swprintf(name, 64, L"FormThreadQuitEvent:%x",
             static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(form)));
    const UniqueHandle opened(OpenEventW(EVENT_MODIFY_STATE, FALSE, name));
    EXPECT_FALSE(opened);
}

// --- script calls from the player ---

// Catches a call notification that is not answered through the player, or answered for another window.
TEST_F(FormTest, PlayerCallNotificationIsAnsweredOnlyForItsOwnPlayer) {
    Form* form = make(1, basicSettings());
    FlashCallNotification notice{{form->playerWindow(), 0, kFlashCallNotifyCode}, L"<invoke name=\"x\"/>"};
    services.answer = std::nullopt; // nothing answers yet: unanswered
    EXPECT_EQ(SendMessageW(form->getWindow(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice)), 0);
    services.answer = L"<string>ok</string>";
    EXPECT_EQ(SendMessageW(form->getWindow(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice)), 1);
    EXPECT_EQ(player.calls.back(), L"return:<string>ok</string>");
    notice.header.hwndFrom = form->getWindow();
    EXPECT_EQ(SendMessageW(form->getWindow(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice)), 0);
    ASSERT_EQ(services.requests.size(), 2u);
    EXPECT_EQ(services.requests[0], L"<invoke name=\"x\"/>");
}

// Catches player operations that report success when the player failed, or wrong arguments.
TEST_F(FormTest, PlayerOperationsPassThrough) {
    Form* form = make(1, basicSettings());
    EXPECT_TRUE(form->trySetMovieVariable(L"a", L"1"));
    EXPECT_FALSE(form->trySetMovieVariable(L"refuse", L"1"));
    EXPECT_EQ(form->getMovieVariable(L"v"), L"value of v");
    EXPECT_EQ(form->getMovieVariable(L"missing"), L"");
    EXPECT_FALSE(form->setScaleMode(1));
    EXPECT_TRUE(form->setAlignMode(1));
    form->gotoFrame(L"12abc");
    form->gotoLabel(L"intro");
    EXPECT_TRUE(form->loadMovieIntoLevel(2, L"b.swf"));
    form->setBgColor(L"#ff0000");
    const std::vector<std::wstring> tail(player.calls.end() - 5, player.calls.end());
    EXPECT_EQ(tail, (std::vector<std::wstring>{L"set:refuse=1", L"frame:12", L"label:/:intro",
                                               L"load:2:b.swf", L"bgtext:#ff0000"}));
}

// --- movie loading ---

// Catches a newer movie written to disk, loaded without the working directory as base, or a
// scale text that ignores the flags.
TEST_F(FormTest, Version9LoadsFromMemoryWithoutFiles) {
    FormSettings s = basicSettings();
    s.scalingOn = true;
    services.cwd = L"C:\\work dir";
    Form* form = make(1, s);
    EXPECT_TRUE(form->movieLoaded());
    EXPECT_EQ(player.base, L"C:\\work dir");
    EXPECT_EQ(player.memoryMovie, s.movie); // handed over, not copied
    EXPECT_EQ(player.scale, L"ExactFit");
    EXPECT_EQ(player.background, -1); // no background on this path
    EXPECT_TRUE(fs::is_empty(temp));
}

// Catches a player base failure that does not fail loading.
TEST_F(FormTest, Version9FailsWhenTheBaseIsRefused) {
    player.baseSucceeds = false;
    Form* form = make(1, basicSettings(), false);
    EXPECT_FALSE(form->movieLoaded());
}

// Catches wrong file names, a version not raised to 8, a wrong six-digit id, or a wrong colour.
TEST_F(FormTest, OlderMoviesAreWrittenBesideTheirBridgeMovie) {
    struct Case {
        std::int32_t id;
        std::uint8_t version;
        const wchar_t* number;
        const char* digits;
    };
    for (const Case& c :
         {Case{0, 7, L"1", "000000"}, Case{12, 8, L"13", "000012"}, Case{5, 3, L"6", "000005"}}) {
        FormSettings s = basicSettings();
        s.movie = bytesInMemory(movieOfVersion(c.version, 64));
        s.backgroundColor = 0x112233;
        s.scalingOn = true;
        s.showAllScaling = true;
        Form* form = make(c.id, s);
        EXPECT_TRUE(form->movieLoaded());
        const fs::path dat = temp / (std::wstring(L"~swd") + c.number + L".dat");
        const fs::path swf = temp / (std::wstring(L"~swd") + c.number + L".swf");
        std::vector<std::uint8_t> expectedMovie = readAllBytes(*s.movie).value();
        expectedMovie[3] = 8;
        EXPECT_EQ(readFile(dat), expectedMovie) << c.id;
        const std::vector<std::uint8_t> bridge = readFile(swf);
        std::string expectedBridge = "FWS\x08 head ";
        expectedBridge += c.digits;
        expectedBridge += " tail !}id}! end";
        EXPECT_EQ(std::string(bridge.begin(), bridge.end()), expectedBridge);
        EXPECT_EQ(player.movie, swf.wstring());
        EXPECT_EQ(player.scale, L"ShowAll");
        EXPECT_EQ(player.background, 0x332211);
    }
}

// Catches a fixed player size that does not force NoScale on the bridge path.
TEST_F(FormTest, FixedPlayerSizeLoadsOlderMoviesUnscaled) {
    FormSettings s = basicSettings();
    s.movie = bytesInMemory(movieOfVersion(8));
    s.scalingOn = true;
    s.fixedPlayerSize = true;
    s.playerWidth = 100;
    s.playerHeight = 100;
    make(1, s);
    EXPECT_EQ(player.scale, L"NoScale");
}

// Catches loading that goes on without a version byte, a bridge movie or its placeholder.
TEST_F(FormTest, LoadingFailuresFailTheForm) {
    FormSettings shortMovie = basicSettings();
    shortMovie.movie = bytesInMemory({'F', 'W', 'S'});
    make(1, shortMovie, false);

    FormSettings older = basicSettings();
    older.movie = bytesInMemory(movieOfVersion(6));
    services.bridge.clear();
    make(2, older, false);

    const std::string noPlaceholder = "FWS\x08 nothing here";
    services.bridge.assign(noPlaceholder.begin(), noPlaceholder.end());
    make(3, older, false);
}

// Catches FlashVars not handed over before the movie, or handed over when empty.
TEST_F(FormTest, FlashVarsGoToThePlayerBeforeTheMovie) {
    forms.push_back(std::make_unique<Form>(1, nullptr, GetModuleHandleW(nullptr), nullptr, player, services));
    forms.back()->setFlashVars(L"a=1&b=2");
    ASSERT_TRUE(forms.back()->createFromSettings(GetModuleHandleW(nullptr), basicSettings(), temp.wstring()));
    EXPECT_EQ(player.flashVars, L"a=1&b=2");
    auto flashVars = std::find(player.calls.begin(), player.calls.end(), L"flashVars");
    auto movie = std::find(player.calls.begin(), player.calls.end(), L"movieFromMemory");
    EXPECT_LT(flashVars, movie);
    player.calls.clear();
    make(2, basicSettings());
    EXPECT_EQ(std::count(player.calls.begin(), player.calls.end(), L"flashVars"), 0);
}

// Catches the resource handler serving a missing file, losing bytes across its 1 MiB chunks,
// answering a network URL "not found" (a real player could then load nothing from the network)
// instead of leaving it to the player, or passing a local file or the reserved host on.
TEST_F(FormTest, ResourceHandlerAnswersEachKindOfUrl) {
    services.cwd = temp.wstring();
    make(1, basicSettings());
    ASSERT_TRUE(player.handler);
    fs::create_directories(temp / L"data");
    std::vector<std::uint8_t> bytes(1048576 * 2 + 17);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
    }
    {
        std::ofstream out(temp / L"data" / L"big.bin", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const ResourceAnswer served = player.handler(std::wstring(kLocalHostPrefix) + L"data/big.bin");
    ASSERT_TRUE(served.stream);
    EXPECT_FALSE(served.leftToControl);
    std::vector<std::uint8_t> read(bytes.size() + 10);
    ULONG got = 0;
    served.stream->Read(read.data(), static_cast<ULONG>(read.size()), &got);
    read.resize(got);
    EXPECT_EQ(read, bytes);

    enum class Answer { Served, NotFound, LeftToControl };
    struct Case {
        std::wstring url;
        Answer answer;
    };
    const std::wstring absolute = (temp / L"data" / L"big.bin").wstring();
    const Case cases[] = {
        {L"file://\\data\\big.bin", Answer::Served},
        {absolute, Answer::Served},
        {L"file:///data/missing.bin", Answer::NotFound},
        {std::wstring(kLocalHostPrefix) + L"missing.bin", Answer::NotFound},
        {L"http://VZLOCAL/data/big.bin", Answer::NotFound}, // the reserved host never goes out
        {L"http://vzlocal:80/data/big.bin", Answer::NotFound},
        {L"http://example.com/movie.swf", Answer::LeftToControl},
        {L"https://example.com/movie.swf", Answer::LeftToControl},
        {L"ftp://example.com/movie.swf", Answer::LeftToControl},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url.begin(), c.url.end()));
        const ResourceAnswer answer = player.handler(c.url);
        EXPECT_EQ(answer.stream          ? Answer::Served
                  : answer.leftToControl ? Answer::LeftToControl
                                         : Answer::NotFound,
                  c.answer);
        EXPECT_FALSE(answer.stream && answer.leftToControl);
    }
}

// --- splash and display modes ---

// --- screensaver input rules in the player window ---

// A hidden window standing in for the program that embeds a screen saver. The input the rules
// count goes to the application (FakeServices::screensaverEnds), never to this window: it counts
// WM_MOUSEMOVE (0, 0) notifications to prove that.
class EmbeddingParent {
public:
    EmbeddingParent() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &EmbeddingParent::proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VzTestEmbeddingParent";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, L"VzTestEmbeddingParent", L"", WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        notified = 0;
    }
    ~EmbeddingParent() { DestroyWindow(window); }
    EmbeddingParent(const EmbeddingParent&) = delete;
    EmbeddingParent& operator=(const EmbeddingParent&) = delete;

    HWND window = nullptr;
    static inline int notified = 0;

private:
    static LRESULT CALLBACK proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_MOUSEMOVE && wParam == 0 && lParam == 0) {
            ++notified;
        }
        return DefWindowProcW(w, message, wParam, lParam);
    }
};

class ScreensaverInputTest : public FormTest {
protected:
    // A form embedded in `parent` (or in none) whose player window has been subclassed.
    Form* makeEmbedded(HWND parent, int leftButton) {
        FormSettings s = basicSettings();
        s.leftButton = static_cast<ButtonMode>(leftButton);
        forms.push_back(std::make_unique<Form>(static_cast<std::int32_t>(forms.size()) + 1, nullptr,
                                               GetModuleHandleW(nullptr), parent, player, services));
        Form* form = forms.back().get();
        EXPECT_TRUE(form->createFromSettings(GetModuleHandleW(nullptr), s, temp.wstring()));
        return form;
    }
    // The window whose procedure the form replaced (the player's inner window).
    HWND subclassed(Form* form) { return player.innerWindow(form->playerWindow()); }
};

// Catches key presses and left-button presses that end the screen saver against the form's
// options, outside screensaver mode, or for a press the player never gets (ignore, drag).
TEST_F(ScreensaverInputTest, KeyAndLeftButtonNotifyOnlyAsTheOptionsSay) {
    struct Case {
        const char* what;
        bool screensaverMode;
        bool keyPressExits;
        bool mouseMoveExits;
        int leftButton; // 0 send, 1 ignore, 2 drag
        UINT message;
        int expected;
    };
    const Case cases[] = {
        {"key with keyPressExits", true, true, true, 0, WM_KEYDOWN, 1},
        {"key without keyPressExits", true, false, true, 0, WM_KEYDOWN, 0},
        {"key outside screensaver mode", false, true, true, 0, WM_KEYDOWN, 0},
        {"left press sent to the player", true, false, true, 0, WM_LBUTTONDOWN, 1},
        {"left press without mouseMoveExits", true, true, false, 0, WM_LBUTTONDOWN, 0},
        {"left press ignored", true, false, true, 1, WM_LBUTTONDOWN, 0},
        {"left press dragging", true, false, true, 2, WM_LBUTTONDOWN, 0},
        {"left press outside screensaver mode", false, false, true, 0, WM_LBUTTONDOWN, 0},
        {"key up is no input", true, true, true, 0, WM_KEYUP, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmbeddingParent parent;
        services.screensaver = c.screensaverMode;
        services.screensaverEnds = 0;
        Form* form = makeEmbedded(parent.window, c.leftButton);
        form->setKeyPressExits(c.keyPressExits);
        form->setMouseMoveExits(c.mouseMoveExits);
        HWND target = subclassed(form);
        ASSERT_NE(target, nullptr);
        SendMessageW(target, c.message, c.message == WM_KEYDOWN || c.message == WM_KEYUP ? 'A' : MK_LBUTTON,
                     MAKELPARAM(5, 5));
        EXPECT_EQ(services.screensaverEnds, c.expected);
        EXPECT_EQ(EmbeddingParent::notified, 0);
    }
}

// Catches a first movement that notifies instead of storing the cursor, a movement along one
// axis that notifies, a stored position that is reset, and movements counted when the option is off.
TEST_F(ScreensaverInputTest, MouseMoveNotifiesOnlyWhenBothCoordinatesLeftTheFirstPosition) {
    const int right = GetSystemMetrics(SM_CXSCREEN) - 20;
    const int bottom = GetSystemMetrics(SM_CYSCREEN) - 20;
    if (!SetCursorPos(right - 100, bottom - 100)) {
        GTEST_SKIP() << "the cursor cannot be placed on this display";
    }
    POINT check{};
    GetCursorPos(&check);
    if (check.x != right - 100 || check.y != bottom - 100) {
        GTEST_SKIP() << "the cursor cannot be placed on this display";
    }
    EmbeddingParent parent;
    services.screensaver = true;
    services.screensaverEnds = 0;
    Form* form = makeEmbedded(parent.window, 0);
    HWND target = subclassed(form);
    ASSERT_NE(target, nullptr);
    auto moveTo = [&](int x, int y) {
        SetCursorPos(x, y);
        SendMessageW(target, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    };
    moveTo(right - 100, bottom - 100); // the first movement only stores the position
    EXPECT_EQ(services.screensaverEnds, 0);
    moveTo(right - 50, bottom - 100); // x only
    moveTo(right - 100, bottom - 50); // y only
    EXPECT_EQ(services.screensaverEnds, 0);
    moveTo(right - 50, bottom - 50); // both
    EXPECT_EQ(services.screensaverEnds, 1);
    moveTo(right - 40, bottom - 40); // still both away from the first position: never reset
    EXPECT_EQ(services.screensaverEnds, 2);

    EXPECT_EQ(EmbeddingParent::notified, 0);

    // With the option off nothing is stored or counted.
    services.screensaverEnds = 0;
    EmbeddingParent other;
    Form* quiet = makeEmbedded(other.window, 0);
    quiet->setMouseMoveExits(false);
    HWND quietTarget = subclassed(quiet);
    SetCursorPos(right - 100, bottom - 100);
    SendMessageW(quietTarget, WM_MOUSEMOVE, 0, 0);
    SetCursorPos(right - 30, bottom - 30);
    SendMessageW(quietTarget, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(services.screensaverEnds, 0);
    // Switched on later, its first movement only stores the position.
    quiet->setMouseMoveExits(true);
    SendMessageW(quietTarget, WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(EmbeddingParent::notified, 0);
}

// Catches the input of a form without an embedding parent (a running screen saver's main form)
// not counting, or sent to some other window, or ending the form by itself instead of asking the
// application.
TEST_F(ScreensaverInputTest, WithoutEmbeddingParentTheInputGoesToTheApplication) {
    EmbeddingParent bystander;
    services.screensaver = true;
    services.screensaverEnds = 0;
    Form* form = makeEmbedded(nullptr, 0);
    form->setKeyPressExits(true);
    HWND target = subclassed(form);
    ASSERT_NE(target, nullptr);
    SendMessageW(target, WM_KEYDOWN, 'A', 0);
    SendMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    EXPECT_EQ(services.screensaverEnds, 2);
    EXPECT_EQ(EmbeddingParent::notified, 0);
    EXPECT_TRUE(IsWindow(form->getWindow()));
}

} // namespace
} // namespace vz
