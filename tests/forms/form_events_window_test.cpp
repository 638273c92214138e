// The form window's and the player window's messages that raise events, over the recording
// stand-in player: which deliveries reach the movie, in which order, on which route, and that a
// handler closing its form in the middle of a delivery is safe.
#include "tests/support/message_pump.h"
#include "window_test_fixture.h"

#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vz {
namespace {

constexpr wchar_t kCallVariable[] = L"set:pelk.__callFunction=";
constexpr wchar_t kSeparator[] = L"!}}v{}!";

// The deliveries in the player's record, each as the handler's name (a handler call) or the event
// type (a structured event); direct-route handler calls are marked "cb:".
std::vector<std::wstring> deliveries(const std::vector<std::wstring>& calls) {
    std::vector<std::wstring> out;
    for (const std::wstring& call : calls) {
        if (call.rfind(kCallVariable, 0) == 0) {
            std::wstring rest = call.substr(std::wstring(kCallVariable).size());
            const std::wstring name = rest.substr(0, rest.find(kSeparator));
            if (name == L"pelk.__dispatchEvent") {
                rest = rest.substr(name.size() + 7);
                out.push_back(rest.substr(0, rest.find(kSeparator)));
            } else {
                out.push_back(name);
            }
        } else if (call.rfind(L"call:", 0) == 0) {
            const std::size_t start = call.find(L"<string>");
            if (start != std::wstring::npos) {
                const std::wstring text = call.substr(start + 8);
                out.push_back(L"cb:" + text.substr(0, text.find(kSeparator)));
            }
        }
    }
    return out;
}

// Focus and activation follow whichever window the system activates next (hiding or minimising
// one moves them), so rows about other events leave them out.
std::vector<std::wstring> withoutFocus(std::vector<std::wstring> seen) {
    seen.erase(std::remove_if(
                   seen.begin(), seen.end(),
                   [](const std::wstring& name) { return name.find(L"ChangeFocus") != std::wstring::npos; }),
               seen.end());
    return seen;
}

// The full variable text of every delivery.
std::vector<std::wstring> variableTexts(const std::vector<std::wstring>& calls) {
    std::vector<std::wstring> out;
    for (const std::wstring& call : calls) {
        if (call.rfind(kCallVariable, 0) == 0) {
            out.push_back(call.substr(std::wstring(kCallVariable).size()));
        }
    }
    return out;
}

class FormEventsTest : public test::FormWindowFixture {
protected:
    // `withPlayer` false: the player cannot be made, so the form's creation fails and leaves a
    // window without a player (the form is still returned).
    Form* make(std::int32_t id, WindowType type = WindowType::Normal, bool withPlayer = true) {
        FormSettings s = test::formSettings(120, 100, 200, 150);
        s.name = id == 0 ? L"main" : L"other";
        s.borderStyle = BorderStyle::SizeableStandard;
        s.windowType = type;
        s.altF4Closes = true;
        player.failCreate = !withPlayer;
        Form* form = create(id, s);
        player.failCreate = false;
        EXPECT_EQ(form != nullptr, withPlayer);
        player.calls.clear();
        return forms.back().get();
    }
    HWND inner(Form* form) {
        return form->transparent ? form->playerWindow() : player.innerWindow(form->playerWindow());
    }
};

// Catches a message that raises the wrong event, raises one that must not be raised (focus moving
// within the form, an inexact system command), the wrong order of handler call and structured
// event, AppExit or FormClose missing or doubled, and the close button closing a window the exit
// handler keeps open.
TEST_F(FormEventsTest, WindowMessagesRaiseTheirEventsInOrder) {
    enum class To { Form, Player };
    struct Case {
        const char* what;
        std::int32_t id;
        bool exitHandler;
        To to;
        UINT message;
        std::function<WPARAM(Form*)> wParam;
        std::vector<std::wstring> expected;
        bool staysVisible;
    };
    auto value = [](WPARAM w) { return [w](Form*) { return w; }; };
    Form* current = nullptr;
    (void)current;
    const Case cases[] = {
        {"focus gained",
         1,
         false,
         To::Form,
         WM_SETFOCUS,
         value(0),
         {L"onFormChangeFocus", L"FormChangeFocus"},
         true},
        {"focus lost to nothing",
         1,
         false,
         To::Form,
         WM_KILLFOCUS,
         value(0),
         {L"onFormChangeFocus", L"FormChangeFocus"},
         true},
        {"focus moves into the player",
         1,
         false,
         To::Form,
         WM_KILLFOCUS,
         [this](Form* f) { return reinterpret_cast<WPARAM>(inner(f)); },
         {},
         true},
        {"player loses the focus to its form",
         1,
         false,
         To::Player,
         WM_KILLFOCUS,
         [](Form* f) { return reinterpret_cast<WPARAM>(f->getWindow()); },
         {},
         true},
        {"player loses the focus elsewhere",
         1,
         false,
         To::Player,
         WM_KILLFOCUS,
         value(0),
         {L"onFormChangeFocus", L"FormChangeFocus"},
         true},
        {"player gains the focus", 1, false, To::Player, WM_SETFOCUS, value(0), {}, true},
        {"application activated",
         1,
         false,
         To::Form,
         WM_ACTIVATEAPP,
         value(1),
         {L"onAppChangeFocus", L"AppChangeFocus"},
         true},
        {"Alt+F4 with the exit handler, other form",
         1,
         true,
         To::Form,
         WM_SYSKEYDOWN,
         value(VK_F4),
         {L"onAppExit", L"AppExit"},
         true},
        {"Alt+F4 with the exit handler, in the player",
         0,
         true,
         To::Player,
         WM_SYSKEYDOWN,
         value(VK_F4),
         {L"onAppExit", L"AppExit"},
         true},
        {"close button with the exit handler, main form",
         0,
         true,
         To::Form,
         WM_SYSCOMMAND,
         value(SC_CLOSE),
         {L"onAppExit", L"AppExit", L"onFormClose", L"FormClose"},
         true},
        {"close button with the exit handler, other form",
         1,
         true,
         To::Form,
         WM_SYSCOMMAND,
         value(SC_CLOSE),
         {L"onFormClose", L"FormClose"},
         true},
        {"close request from elsewhere with the exit handler",
         1,
         true,
         To::Form,
         WM_CLOSE,
         value(0),
         {},
         false},
        {"close button without the exit handler",
         1,
         false,
         To::Form,
         WM_SYSCOMMAND,
         value(SC_CLOSE),
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form* form = make(c.id);
        ASSERT_NE(form, nullptr);
        if (c.exitHandler) {
            form->enableExitHandler();
        }
        services.minimized.clear();
        HWND target = c.to == To::Form ? form->getWindow() : inner(form);
        SendMessageW(target, c.message, c.wParam(form), 0);
        const bool aboutFocus =
            c.message == WM_SETFOCUS || c.message == WM_KILLFOCUS || c.message == WM_ACTIVATEAPP;
        EXPECT_EQ(aboutFocus ? deliveries(player.calls) : withoutFocus(deliveries(player.calls)), c.expected);
        EXPECT_EQ(IsWindowVisible(form->getWindow()) != FALSE, c.staysVisible);
        forms.clear();
    }
}

// Catches the system minimise command not reaching the application's operation, and commands
// that differ from it in the low four bits being taken for it.
TEST_F(FormEventsTest, SystemMinimiseIsComparedExactly) {
    Form* form = make(2);
    services.minimized.clear();
    player.calls.clear();
    SendMessageW(form->getWindow(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(services.minimized, std::vector<std::int32_t>{2});
    // The system's own minimise that follows raises no FormMinimize of its own, only FormResize.
    auto minimised = deliveries(player.calls);
    EXPECT_EQ(std::count(minimised.begin(), minimised.end(), L"FormMinimize"), 0);
    EXPECT_EQ(std::count(minimised.begin(), minimised.end(), L"FormResize"), 1)
        << ::testing::PrintToString(minimised);
    ShowWindow(form->getWindow(), SW_RESTORE);
    services.minimized.clear();
    player.calls.clear();
    SendMessageW(form->getWindow(), WM_SYSCOMMAND, SC_MAXIMIZE | 2, 0);
    EXPECT_TRUE(services.minimized.empty());
    // The window is still maximised by the system: only its size message speaks.
    const auto seen = deliveries(player.calls);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), L"onFormMaximize"), 1) << ::testing::PrintToString(seen);
}

// Catches the window-state operations not raising their events, AppMinimize/AppRestore missing
// on the main form or raised on another, and events raised before the window state changed.
TEST_F(FormEventsTest, WindowStateOperationsRaiseTheirEventsAfterTheChange) {
    struct Case {
        const char* what;
        std::int32_t id;
        void (Form::*operation)();
        const wchar_t* state;
        std::vector<std::wstring> tail;
    };
    const Case cases[] = {
        {"maximise", 1, &Form::maximize, L"max", {L"onFormMaximize", L"FormMaximize"}},
        {"minimise another form", 1, &Form::minimize, L"min", {L"onFormMinimize", L"FormMinimize"}},
        {"minimise the main form",
         0,
         &Form::minimize,
         L"min",
         {L"onFormMinimize", L"FormMinimize", L"onAppMinimize", L"AppMinimize"}},
        {"restore the main form",
         0,
         &Form::restore,
         L"nor",
         {L"onFormRestore", L"FormRestore", L"onAppRestore", L"AppRestore"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form* form = make(c.id);
        if (c.operation == &Form::restore) {
            ShowWindow(form->getWindow(), SW_SHOWMAXIMIZED);
        }
        player.calls.clear();
        (form->*c.operation)();
        EXPECT_EQ(form->getWindowState(), c.state);
        const auto seen = deliveries(player.calls);
        ASSERT_GE(seen.size(), c.tail.size()) << ::testing::PrintToString(seen);
        EXPECT_EQ(std::vector<std::wstring>(seen.end() - static_cast<long>(c.tail.size()), seen.end()),
                  c.tail)
            << ::testing::PrintToString(seen);
        forms.clear();
    }
}

// Catches the handler call going through the variable on the direct route (or the structured event
// through the callback), and the sizes the events carry not being the window's.
TEST_F(FormEventsTest, DirectRouteAndTheValuesCarried) {
    Form* form = make(0);
    form->flash9Ready = true;
    SetWindowPos(form->getWindow(), nullptr, 150, 120, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    player.calls.clear();
    form->raiseFormResize();
    RECT client{};
    GetClientRect(form->getWindow(), &client);
    const std::wstring sizes = L"main!}}v{}!" + std::to_wstring(client.right) + L"!}}v{}!" +
                               std::to_wstring(client.bottom) + L"!}}v{}!300!}}v{}!200";
    ASSERT_EQ(player.calls.size(), 2u);
    EXPECT_EQ(player.calls[0],
              L"call:<invoke name=\"PELKAS3EVENTCALLBACK\"><arguments><string>onFormResize!}}v{}!" + sizes +
                  L"</string></arguments></invoke>");
    EXPECT_EQ(player.calls[1], std::wstring(kCallVariable) +
                                   L"pelk.__dispatchEvent!}}v{}!FormResize!}}v{}!Application!}}v{}!!}}v{}!"
                                   L"formname<{z}>main<{!z!}>clientWidth<{z}>" +
                                   std::to_wstring(client.right) + L"<{!z!}>clientHeight<{z}>" +
                                   std::to_wstring(client.bottom) +
                                   L"<{!z!}>width<{z}>300<{!z!}>height<{z}>200");
    player.calls.clear();
    form->raiseFormReposition();
    EXPECT_EQ(
        variableTexts(player.calls),
        std::vector<std::wstring>{L"pelk.__dispatchEvent!}}v{}!FormReposition!}}v{}!Application!}}v{}!!}}v{}!"
                                  L"formname<{z}>main<{!z!}>x<{z}>150<{!z!}>y<{z}>120"});
}

// Catches a resize whose player stays at its old size (a transparent form's pop-up player only
// following the position), and a resize that raises no FormRestore/FormResize.
TEST_F(FormEventsTest, ResizeRaisesRestoreThenResizeAndThePlayerFollows) {
    for (WindowType type : {WindowType::Normal, WindowType::Transparent}) {
        SCOPED_TRACE(static_cast<int>(type));
        Form* form = make(1, type);
        SetWindowPos(form->getWindow(), nullptr, 140, 110, 260, 190, SWP_NOZORDER | SWP_NOACTIVATE);
        const auto seen = deliveries(player.calls);
        const std::vector<std::wstring> sizeEvents = {L"onFormRestore", L"FormRestore", L"onFormResize",
                                                      L"FormResize"};
        EXPECT_NE(std::search(seen.begin(), seen.end(), sizeEvents.begin(), sizeEvents.end()), seen.end())
            << ::testing::PrintToString(seen);
        RECT formRect{};
        RECT playerRect{};
        GetWindowRect(form->getWindow(), &formRect);
        GetWindowRect(form->playerWindow(), &playerRect);
        if (type == WindowType::Transparent) {
            EXPECT_EQ(playerRect.left, formRect.left);
            EXPECT_EQ(playerRect.top, formRect.top);
            EXPECT_EQ(playerRect.right - playerRect.left, 260);
            EXPECT_EQ(playerRect.bottom - playerRect.top, 190);
        } else {
            RECT client{};
            GetClientRect(form->getWindow(), &client);
            EXPECT_EQ(playerRect.right - playerRect.left, client.right);
            EXPECT_EQ(playerRect.bottom - playerRect.top, client.bottom);
        }
        forms.clear();
    }
}

// Catches a size-limited form raising FormResize for the size it then corrects.
TEST_F(FormEventsTest, SizeLimitsCorrectBeforeResizeIsRaised) {
    Form* form = make(1);
    form->setSizeLimits(L"250", L"200", L"100", L"80");
    player.calls.clear();
    SetWindowPos(form->getWindow(), nullptr, 0, 0, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    EXPECT_EQ(form->getWidth(), 250);
    EXPECT_EQ(form->getHeight(), 200);
    // Every FormResize carries the corrected size, none the one asked for.
    int resizes = 0;
    for (const std::wstring& text : variableTexts(player.calls)) {
        if (text.rfind(L"onFormResize", 0) == 0) {
            ++resizes;
            EXPECT_NE(text.find(L"!}}v{}!250!}}v{}!200", text.size() - 20), std::wstring::npos) << text;
        }
    }
    EXPECT_GE(resizes, 1);
}

// Catches an edge event missing for a window exactly on the work area's edge, or raised for one
// inside it.
TEST_F(FormEventsTest, ScreenEdgesOnEveryPositionChange) {
    Form* form = make(1);
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    SetWindowPos(form->getWindow(), nullptr, area.left + 50, area.top + 50, 0, 0,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
    auto seen = deliveries(player.calls);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), L"onLeftHit"), 0);
    player.calls.clear();
    SetWindowPos(form->getWindow(), nullptr, area.left, area.top + 50, 0, 0,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
    seen = deliveries(player.calls);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), L"onLeftHit"), 1) << ::testing::PrintToString(seen);
    // A position change without a move or a resize tests the edges again.
    player.calls.clear();
    SetWindowPos(form->getWindow(), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    seen = withoutFocus(deliveries(player.calls));
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"onLeftHit", L"LeftHit"}));
}

// An HDROP as the shell builds it: DROPFILES, then the wide paths, each ended, and one more end.
HGLOBAL makeDrop(const std::vector<std::wstring>& paths) {
    std::wstring list;
    for (const std::wstring& path : paths) {
        list += path;
        list += L'\0';
    }
    list += L'\0';
    if (paths.empty()) {
        list += L'\0'; // the shell ends even an empty list twice
    }
    const SIZE_T size = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GHND, size);
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    return memory;
}

// Catches paths out of the shell's order, an unreleased drop handle, a long path cut short, and a
// drop on a form without player crashing.
TEST_F(FormEventsTest, DroppedFilesInShellOrderAndTheHandleReleased) {
    const std::wstring longPath = L"C:\\" + std::wstring(600, L'd') + L"\\file.bin";
    struct Case {
        const char* what;
        std::vector<std::wstring> paths;
        std::wstring handlerValue;
        bool withPlayer;
    };
    const Case cases[] = {
        {"three files",
         {L"C:\\b.txt", L"C:\\a.txt", L"D:\\c d\\e.png"},
         L"onDragDrop!}}v{}!C:\\b.txt|C:\\a.txt|D:\\c d\\e.png",
         true},
        {"one long path", {longPath}, L"onDragDrop!}}v{}!" + longPath, true},
        {"nothing", {}, L"onDragDrop!}}v{}!", true},
        {"a form without player", {L"C:\\a.txt"}, L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form* form = make(1, WindowType::Normal, c.withPlayer);
        ASSERT_NE(form->getWindow(), nullptr);
        HGLOBAL drop = makeDrop(c.paths);
        SendMessageW(form->getWindow(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
        const auto texts = variableTexts(player.calls);
        if (c.withPlayer) {
            ASSERT_EQ(texts.size(), 2u);
            EXPECT_EQ(texts[0], c.handlerValue);
            EXPECT_EQ(texts[1].rfind(L"pelk.__dispatchEvent!}}v{}!DragDrop!}}v{}!", 0), 0u);
        } else {
            EXPECT_TRUE(texts.empty());
        }
        // Released: the handle no longer names memory.
        EXPECT_EQ(GlobalSize(drop), 0u);
        forms.clear();
    }
}

// Catches a player destroyed under the delivery whose handler closed its form (the player's own
// window procedure is on the stack), a close that is never completed, and deliveries that reach
// the player once it is gone.
TEST_F(FormEventsTest, HandlerClosingItsFormInTheMiddleOfADelivery) {
    Form* form = make(1);
    HWND playerInner = inner(form);
    int handled = 0;
    player.onSetVariable = [&](const std::wstring&, const std::wstring& value) {
        if (value.rfind(L"onFormChangeFocus", 0) == 0 && handled++ == 0) {
            FormInterface& f = *form;
            f.close();
        }
    };
    SendMessageW(playerInner, WM_KILLFOCUS, 0, 0);
    player.onSetVariable = nullptr;
    EXPECT_GE(handled, 1);
    EXPECT_TRUE(IsWindow(playerInner)) << "the player outlives the delivery it was in";
    EXPECT_EQ(std::find(player.calls.begin(), player.calls.end(), L"destroy"), player.calls.end());
    test::pumpUntil([&] { return form->playerWindow() == nullptr; });
    EXPECT_FALSE(IsWindow(playerInner)) << "and goes once the delivery has returned";
    // What the hiding itself raised reached the player in turn; nothing after it was destroyed.
    const auto destroyed = std::find(player.calls.begin(), player.calls.end(), L"destroy");
    ASSERT_NE(destroyed, player.calls.end());
    EXPECT_TRUE(deliveries(std::vector<std::wstring>(destroyed, player.calls.end())).empty());
    EXPECT_EQ(deliveries(player.calls).front(), L"onFormChangeFocus");
    // Events for the closed form find no player.
    player.calls.clear();
    form->raiseFormResize();
    form->checkScreenEdges();
    EXPECT_TRUE(deliveries(player.calls).empty());
    // And none once its window is gone.
    DestroyWindow(form->getWindow());
    form->raiseFormMaximize();
    form->raiseAppChangeFocus(true);
    EXPECT_TRUE(deliveries(player.calls).empty());
}

} // namespace
} // namespace vz
