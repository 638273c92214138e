// Menus and the tray on real form windows over the recording stand-in player: the main menu bar
// and its rebuild, menu commands with the action modes, the id rules of the tray and context
// menus, the tray icon through a recording shell port, the tray's messages, and handles that
// stay flat over many rebuilds.
#include "window_test_fixture.h"

#include "forms/application_menus.h"
#include "tests/support/message_pump.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

namespace vz {
namespace {

// Records every Shell_NotifyIconW call; refuses the kinds listed in `refuse`.
class RecordingShell final : public ShellNotifyPort {
public:
    struct Entry {
        DWORD message;
        NOTIFYICONDATAW data;
    };
    std::vector<Entry> entries;
    std::vector<DWORD> refuse;

    bool notify(DWORD message, const NOTIFYICONDATAW& data) override {
        entries.push_back({message, data});
        for (DWORD r : refuse) {
            if (r == message) {
                return false;
            }
        }
        return true;
    }
    std::vector<DWORD> messages() const {
        std::vector<DWORD> out;
        for (const Entry& e : entries) {
            out.push_back(e.message);
        }
        return out;
    }
};

std::wstring itemText(HMENU menu, int position) {
    wchar_t text[256] = {};
    GetMenuStringW(menu, static_cast<UINT>(position), text, 256, MF_BYPOSITION);
    return text;
}

// The captions of a pop-up menu as shown ("-" for a separator).
std::vector<std::wstring> captions(HMENU popup) {
    std::vector<std::wstring> out;
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
        const UINT state = GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION);
        out.push_back((state & MF_SEPARATOR) ? L"-" : itemText(popup, i));
    }
    return out;
}

class MenusTest : public test::FormWindowFixture {
protected:
    void SetUp() override {
        FormWindowFixture::SetUp();
        services.menus = &menus;
        ASSERT_TRUE(menus.create());
    }
    void TearDown() override {
        menus.setMainForm(nullptr);
        FormWindowFixture::TearDown();
    }

    Form* make(std::int32_t id) {
        Form* form = create(id, test::formSettings(40, 40, 240, 160));
        EXPECT_NE(form, nullptr);
        if (form && id == 0) {
            menus.setMainForm(form);
        }
        return form;
    }

    // What the form's movie received through the bridge route variable and the player, from
    // `from` on.
    std::vector<std::wstring> playerCallsFrom(std::size_t from) const {
        return std::vector<std::wstring>(player.calls.begin() + static_cast<std::ptrdiff_t>(from),
                                         player.calls.end());
    }

    RecordingShell shell;
    ApplicationMenus menus{shell};
};

// Catches a menu bar that shrinks the client area, items that do not appear at once, hidden,
// greyed and checked states that do not reach the next opening, a leading separator that shows,
// a separator between items that does not, two items of the same text merged, and unknown names
// that act.
TEST_F(MenusTest, MainMenuBarIsRebuiltFromItsRecordsAtEachOpening) {
    Form* form = make(0);
    ASSERT_NE(form, nullptr);
    HWND window = form->getWindow();
    RECT clientBefore{};
    GetClientRect(window, &clientBefore);

    form->addMenu(L"&File");
    HMENU bar = GetMenu(window);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar, form->menuBar());
    RECT clientAfter{};
    GetClientRect(window, &clientAfter);
    EXPECT_EQ(clientAfter.bottom - clientAfter.top, clientBefore.bottom - clientBefore.top)
        << "the window grows by the bar";

    form->addMenuSeparator(L"&File"); // first of the whole bar: never shown
    form->addMenuItem(L"&File", L"&Open");
    HMENU file = GetSubMenu(bar, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(captions(file), (std::vector<std::wstring>{L"&Open"})) << "an item appears at once";
    form->addMenuSeparator(L"&File");
    form->addMenuItem(L"&File", L"Twin");
    form->addMenuItem(L"&File", L"Twin");
    form->addMenuItem(L"&File", L"Grey");
    form->addMenuItem(L"&File", L"Hide");
    form->addMenuItem(L"No such menu", L"Lost");
    form->setMenuItemEnabled(L"&File", L"Grey", false);
    form->setMenuItemChecked(L"&File", L"Twin", true);
    form->setMenuItemVisible(L"&File", L"Hide", false);
    form->setMenuItemVisible(L"No such menu", L"Grey", false);
    form->setMenuItemChecked(L"&File", L"No such item", true);

    SendMessageW(window, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    EXPECT_EQ(captions(file), (std::vector<std::wstring>{L"&Open", L"-", L"Twin", L"Twin", L"Grey"}));
    EXPECT_FALSE(GetMenuState(file, 2, MF_BYPOSITION) & MF_CHECKED) << "the older twin is untouched";
    EXPECT_TRUE(GetMenuState(file, 3, MF_BYPOSITION) & MF_CHECKED) << "the newest twin is checked";
    EXPECT_TRUE(GetMenuState(file, 4, MF_BYPOSITION) & MF_GRAYED);

    // Opening again gives the same menu, not a second copy.
    SendMessageW(window, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    EXPECT_EQ(GetMenuItemCount(file), 5);

    form->removeMenuItem(L"&File", L"Grey");
    form->setMenuItemVisible(L"&File", L"Hide", true);
    SendMessageW(window, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    EXPECT_EQ(captions(file), (std::vector<std::wstring>{L"&Open", L"-", L"Twin", L"Twin", L"Hide"}));

    // The last menu removed takes the bar away and the window shrinks back.
    form->removeMenu(L"&File");
    EXPECT_EQ(GetMenu(window), nullptr);
    EXPECT_EQ(form->menuBar(), nullptr);
    GetClientRect(window, &clientAfter);
    EXPECT_EQ(clientAfter.bottom - clientAfter.top, clientBefore.bottom - clientBefore.top);
    EXPECT_TRUE(form->mainMenuItems().empty()) << "the removed menu's records went with it";

    // removeMenu of an unknown name on a form without a bar leaves an empty bar.
    form->removeMenu(L"Nothing");
    ASSERT_NE(GetMenu(window), nullptr);
    EXPECT_EQ(GetMenuItemCount(GetMenu(window)), 0);
}

// Catches the records of removed menus and items kept (a movie that rebuilds its menus when its
// state changes then grows the process without end), and a removal that takes the records of a
// menu that stays, or stops its items from showing and answering.
TEST_F(MenusTest, RemovedMenusAndItemsLeaveNoRecordsBehind) {
    Form* main = make(0);
    ASSERT_NE(main, nullptr);
    HWND window = main->getWindow();
    main->addMenu(L"File");
    main->addMenuItem(L"File", L"Open");
    const std::int32_t openId = main->mainMenuItems().findByText(L"Open")->commandId;
    for (int i = 0; i < 5; ++i) {
        main->addMenu(L"View");
        main->addMenuItem(L"View", L"Zoom in");
        main->addMenuItem(L"View", L"Zoom out");
        main->addMenuSeparator(L"View");
        main->addMenuItem(L"View", L"Full screen");
        main->removeMenuItem(L"View", L"Zoom out");
        main->removeMenu(L"View");
        menus.addItem(menus.trayMenu(), L"Show");
        menus.addItem(menus.contextMenu(), L"Copy");
        main->removeTrayMenuItem(L"Show");
        main->removeContextMenuItem(L"Copy");
    }
    ASSERT_EQ(main->mainMenuItems().records().size(), 1u);
    EXPECT_EQ(main->mainMenuItems().records().begin()->first, openId);
    EXPECT_TRUE(menus.trayMenu().items().empty());
    EXPECT_TRUE(menus.contextMenu().items().empty());

    // The menu that stayed still shows its item and answers its command.
    SendMessageW(window, WM_INITMENU, reinterpret_cast<WPARAM>(main->menuBar()), 0);
    EXPECT_EQ(captions(GetSubMenu(main->menuBar(), 0)), std::vector<std::wstring>{L"Open"});
    const std::size_t from = player.calls.size();
    SendMessageW(window, WM_COMMAND, static_cast<WPARAM>(openId), 0);
    EXPECT_EQ(playerCallsFrom(from).size(), 2u) << "the click's event and handler call";
    // And a removed item's text reaches nothing, as before its record went.
    menus.addItem(menus.trayMenu(), L"Quit");
    main->removeTrayMenuItem(L"Quit");
    main->setTrayMenuItemVisible(L"Quit", true);
    menus.trayMenu().rebuild();
    EXPECT_EQ(GetMenuItemCount(menus.trayMenu().popup()), 0);
}

// Catches a command that reaches the wrong table, ids of the tray and context menus not taken
// from the main form's counter, modes read from the wrong form, and a control notification taken
// for a menu command.
TEST_F(MenusTest, CommandsFindTheirItemOnTheFormThatReceivedThem) {
    Form* main = make(0);
    Form* second = make(1);
    ASSERT_TRUE(main && second);
    main->addMenu(L"File");
    main->addMenuItem(L"File", L"E&xit");           // id 0 of the main form
    menus.addItem(menus.trayMenu(), L"Show");       // id 1 of the main form
    menus.addItem(menus.contextMenu(), L"Save As"); // id 2 of the main form
    second->addMenu(L"Edit");
    second->addMenuItem(L"Edit", L"Copy"); // id 0 of the second form
    EXPECT_EQ(menus.trayMenu().items().findByText(L"Show")->commandId, 1);
    EXPECT_EQ(menus.contextMenu().items().findByText(L"Save As")->commandId, 2);

    struct Case {
        const char* what;
        Form* form;
        WPARAM wParam;
        std::vector<std::wstring> expected;
    };
    const std::wstring sep = L"!}}v{}!";
    const Case cases[] = {
        {"main menu item",
         main,
         0,
         {L"set:pelk.__callFunction=pelk.__dispatchEvent" + sep + L"MenuClick_Exit" + sep + L"Menu.Main" +
              sep + sep + L"status<{z}>true",
          L"set:pelk.__callFunction=onMenuClick_Exit" + sep + L"true"}},
        {"tray item on the second form",
         second,
         1,
         {L"set:pelk.__callFunction=pelk.__dispatchEvent" + sep + L"TrayMenuClick_Show" + sep + L"Menu.Tray" +
              sep + sep + L"status<{z}>true",
          L"set:pelk.__callFunction=onTrayMenuClick_Show" + sep + L"true"}},
        {"the second form's own id 0",
         second,
         0,
         {L"set:pelk.__callFunction=pelk.__dispatchEvent" + sep + L"MenuClick_Copy" + sep + L"Menu.Main" +
              sep + sep + L"status<{z}>true",
          L"set:pelk.__callFunction=onMenuClick_Copy" + sep + L"true"}},
        {"unknown id", main, 77, {}},
        {"a control's notification", main, MAKEWPARAM(0, 1), {}},
    };
    for (const Case& c : cases) {
        const std::size_t from = player.calls.size();
        SendMessageW(c.form->getWindow(), WM_COMMAND, c.wParam, 0);
        EXPECT_EQ(playerCallsFrom(from), c.expected) << c.what;
    }

    // The modes are the receiving form's own.
    second->setContextMenuHandlerMode(L"variable");
    main->setContextMenuHandlerMode(L"frame");
    std::size_t from = player.calls.size();
    SendMessageW(second->getWindow(), WM_COMMAND, 2, 0);
    ASSERT_EQ(playerCallsFrom(from).size(), 2u);
    EXPECT_EQ(playerCallsFrom(from)[1], L"set:menu_Save_As=true");
    from = player.calls.size();
    SendMessageW(main->getWindow(), WM_COMMAND, 2, 0);
    ASSERT_EQ(playerCallsFrom(from).size(), 2u);
    EXPECT_EQ(playerCallsFrom(from)[1], L"label:/:Save_As");
}

// Catches a mode slot that does not reach the click of its own menu kind, a mode read from another
// form than the one that received the command or from another kind's slot, a mode text taken for
// another, and the application-wide mode texts kept per form or changing what a click does.
TEST_F(MenusTest, EachFormsModeSlotChoosesTheClickOfItsMenuKind) {
    Form* main = make(0);
    Form* second = make(1);
    ASSERT_TRUE(main && second);
    // Ids that no two tables share: the main form's own items take its ids 0 and 1, so the tray's
    // and the context menu's (from the same counter) are 2 and 3; the second form's item is its 0.
    main->addMenu(L"File");
    main->addMenuItem(L"File", L"Open");
    main->addMenuItem(L"File", L"Close");
    menus.addItem(menus.trayMenu(), L"Show");
    menus.addItem(menus.contextMenu(), L"Save As");
    second->addMenu(L"Edit");
    second->addMenuItem(L"Edit", L"Copy");

    using ModeSlot = void (FormInterface::*)(const std::wstring&);
    struct Kind {
        const char* what;
        ModeSlot setMode;
        WPARAM command;
        std::wstring eventType;
        std::wstring object;
        std::wstring itemName;
    };
    const Kind kinds[] = {
        {"main menu", &FormInterface::setMenuHandlerMode, 0, L"MenuClick_Copy", L"Menu.Main", L"Copy"},
        {"tray menu", &FormInterface::setTrayMenuHandlerMode, 2, L"TrayMenuClick_Show", L"Menu.Tray",
         L"Show"},
        {"context menu", &FormInterface::setContextMenuHandlerMode, 3, L"ContextMenuClick_Save_As",
         L"Menu.Context", L"Save_As"},
    };
    const std::wstring sep = L"!}}v{}!";
    // What follows the structured event in each mode ("event" is no mode: nothing follows).
    auto actionOf = [&](const Kind& kind, const std::wstring& mode) -> std::vector<std::wstring> {
        if (mode == L"function") {
            return {L"set:pelk.__callFunction=on" + kind.eventType + sep + L"true"};
        }
        if (mode == L"variable") {
            return {L"set:menu_" + kind.itemName + L"=true"};
        }
        if (mode == L"frame") {
            return {L"label:/:" + kind.itemName};
        }
        return {};
    };
    FormInterface& receiving = *second;
    FormInterface& other = *main;
    for (const Kind& kind : kinds) {
        for (const std::wstring mode : {L"function", L"variable", L"frame", L"event"}) {
            SCOPED_TRACE(testing::Message()
                         << kind.what << ", mode " << std::string(mode.begin(), mode.end()));
            // The receiving form's other kinds, and every kind of the main form, in another mode:
            // only the receiving form's slot of this kind may decide.
            const std::wstring elsewhere = mode == L"frame" ? L"variable" : L"frame";
            for (const Kind& each : kinds) {
                (receiving.*each.setMode)(elsewhere);
                (other.*each.setMode)(elsewhere);
            }
            (receiving.*kind.setMode)(mode);
            const std::size_t from = player.calls.size();
            SendMessageW(second->getWindow(), WM_COMMAND, kind.command, 0);
            std::vector<std::wstring> expected = {L"set:pelk.__callFunction=pelk.__dispatchEvent" + sep +
                                                  kind.eventType + sep + kind.object + sep + sep +
                                                  L"status<{z}>true"};
            for (const std::wstring& action : actionOf(kind, mode)) {
                expected.push_back(action);
            }
            EXPECT_EQ(playerCallsFrom(from), expected);
        }
    }

    // The application-wide texts: one for the whole application, whichever form sets or reads
    // them, each text given back until it is next set; they change no click.
    receiving.setAppTrayMenuMode(L"variable");
    receiving.setAppContextMenuMode(L"frame");
    EXPECT_STREQ(other.getAppTrayMenuMode(), L"variable");
    EXPECT_STREQ(other.getAppContextMenuMode(), L"frame");
    const wchar_t* trayText = other.getAppTrayMenuMode();
    other.setAppContextMenuMode(L"event");
    EXPECT_STREQ(trayText, L"variable") << "valid until that text is next changed";
    EXPECT_STREQ(receiving.getAppContextMenuMode(), L"event");
    receiving.setTrayMenuHandlerMode(L"function");
    const std::size_t from = player.calls.size();
    SendMessageW(second->getWindow(), WM_COMMAND, kinds[1].command, 0);
    const std::vector<std::wstring> seen = playerCallsFrom(from);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], actionOf(kinds[1], L"function")[0]) << "the form's own tray mode decides";
}

// Catches a menu that never opens, a choice that does not come back as a command, and a context
// menu shown while it is disabled. Chooses from the real pop-up as a user would (keys posted to
// the menu window from a second thread while this one tracks it).
TEST_F(MenusTest, ContextMenuOpensOverThePlayerAndItsChoiceIsDelivered) {
    Form* main = make(0);
    ASSERT_NE(main, nullptr);
    menus.addItem(menus.contextMenu(), L"First");
    menus.addSeparator(menus.contextMenu());
    menus.addItem(menus.contextMenu(), L"Second");
    HWND inner = player.innerWindow(main->playerWindow());
    ASSERT_NE(inner, nullptr);

    std::atomic<bool> stop{false};
    std::atomic<int> menusSeen{0};
    std::thread chooser([&] {
        while (!stop.load()) {
            HWND popup = FindWindowW(L"#32768", nullptr);
            if (popup && IsWindowVisible(popup)) {
                ++menusSeen;
                // The second item: down twice skips the separator.
                PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
                PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
                PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
                while (!stop.load() && IsWindowVisible(popup)) {
                    Sleep(10);
                }
            }
            Sleep(20);
        }
    });
    // Another program's window taking the foreground closes the pop-up without a choice and
    // brings focus events: the deliveries are read without those, and such an attempt is made
    // again (three attempts at most).
    auto choiceDeliveries = [&](std::size_t from) {
        std::vector<std::wstring> calls = playerCallsFrom(from);
        std::erase_if(
            calls, [](const std::wstring& call) { return call.find(L"ChangeFocus") != std::wstring::npos; });
        return calls;
    };
    std::vector<std::wstring> got;
    for (int attempt = 0; attempt < 3 && got.empty(); ++attempt) {
        const std::size_t from = player.calls.size();
        SendMessageW(inner, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
        test::pumpUntil([&] { return choiceDeliveries(from).size() >= 2; }, 2000);
        got = choiceDeliveries(from);
    }
    // No ASSERT while the chooser runs: it must still be stopped and joined below.
    std::wstring calls;
    for (const std::wstring& call : got) {
        calls += call + L"\n";
    }
    EXPECT_EQ(got.size(), 2u) << calls;
    EXPECT_TRUE(!got.empty() && got[0].find(L"ContextMenuClick_Second") != std::wstring::npos);

    main->disableContextMenu();
    const int seen = menusSeen.load();
    SendMessageW(inner, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    test::pumpFor(200);
    EXPECT_EQ(menusSeen.load(), seen) << "a disabled context menu shows nothing";
    stop.store(true);
    chooser.join();
}

// Catches a missing NIM_SETVERSION, a hint or balloon texts not cut, balloon types compared
// loosely, minimise after removeTrayIcon failing because the icon was loaded once, no re-add
// when the shell restarts, and an icon file that is no icon crashing.
TEST_F(MenusTest, TrayIconTalksToTheShellInTheRightOrder) {
    Form* main = make(0);
    ASSERT_NE(main, nullptr);
    HICON fallback = LoadIconW(nullptr, IDI_APPLICATION);
    menus.setTrayIconSource({}, L"", fallback);

    EXPECT_TRUE(menus.showTrayIcon());
    ASSERT_EQ(shell.messages(), (std::vector<DWORD>{NIM_ADD, NIM_SETVERSION}));
    const NOTIFYICONDATAW& added = shell.entries[0].data;
    EXPECT_EQ(added.hWnd, main->getWindow());
    EXPECT_EQ(added.uID, 1u);
    EXPECT_EQ(added.uCallbackMessage, static_cast<UINT>(WM_USER + 1));
    EXPECT_EQ(added.hIcon, fallback);
    EXPECT_EQ(added.cbSize, kTrayRecordSize);
    EXPECT_EQ(shell.entries[1].data.uVersion, static_cast<UINT>(NOTIFYICON_VERSION));

    main->setTrayIconHint(std::wstring(200, L'h'));
    EXPECT_EQ(std::wstring(shell.entries.back().data.szTip), std::wstring(127, L'h'));
    EXPECT_EQ(shell.entries.back().message, static_cast<DWORD>(NIM_MODIFY));

    const struct {
        const wchar_t* type;
        DWORD flags;
    } types[] = {{L"info", NIIF_INFO},
                 {L"error", NIIF_ERROR},
                 {L"warning", NIIF_WARNING},
                 {L"Info", NIIF_NONE},
                 {L"", NIIF_NONE}};
    for (const auto& t : types) {
        main->showBalloon(std::wstring(100, L't'), std::wstring(300, L'x'), t.type, 2500, L"onBalloon");
        const NOTIFYICONDATAW& b = shell.entries.back().data;
        EXPECT_EQ(b.dwInfoFlags, t.flags) << t.type;
        EXPECT_EQ(b.uFlags, static_cast<UINT>(NIF_INFO));
        EXPECT_EQ(b.uTimeout, 2500u);
        EXPECT_EQ(std::wstring(b.szInfoTitle).size(), 63u);
        EXPECT_EQ(std::wstring(b.szInfo).size(), 255u);
    }

    // Shown twice: updated, not added a second time.
    shell.entries.clear();
    EXPECT_TRUE(menus.showTrayIcon());
    EXPECT_EQ(shell.messages(), (std::vector<DWORD>{NIM_MODIFY}));

    // The shell restarted: the icon comes back, hint included.
    shell.entries.clear();
    SendMessageW(main->getWindow(), taskbarCreatedMessage(), 0, 0);
    ASSERT_EQ(shell.messages(), (std::vector<DWORD>{NIM_ADD, NIM_SETVERSION}));
    EXPECT_TRUE(shell.entries[0].data.uFlags & NIF_TIP);

    // Removed, then minimised to the tray: added again (not a failing update).
    shell.entries.clear();
    main->removeTrayIcon();
    EXPECT_FALSE(menus.trayIcon().inTray());
    EXPECT_TRUE(menus.minimizeToTray());
    EXPECT_EQ(shell.messages(), (std::vector<DWORD>{NIM_DELETE, NIM_ADD, NIM_SETVERSION}));
    EXPECT_FALSE(IsWindowVisible(main->getWindow()));

    // Double click restores the main form; the icon stays.
    shell.entries.clear();
    SendMessageW(main->getWindow(), WM_USER + 1, 1, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(IsWindowVisible(main->getWindow()));
    EXPECT_TRUE(shell.entries.empty());
    EXPECT_TRUE(menus.trayIcon().inTray());

    // An icon file that is no icon: no picture, no crash.
    const std::filesystem::path notAnIcon = temp / L"not-an-icon.ico";
    std::ofstream(notAnIcon) << "plain text";
    main->setTrayIcon(notAnIcon.wstring());
    EXPECT_EQ(menus.trayIcon().icon(), nullptr);
    EXPECT_EQ(shell.entries.back().message, static_cast<DWORD>(NIM_MODIFY));
}

// Catches a balloon click that calls the wrong function or only reaches the main form, and tray
// mouse messages acted on by a form that does not own the icon.
TEST_F(MenusTest, BalloonClickCallsTheStoredFunctionOnTheFormThatGotIt) {
    Form* main = make(0);
    Form* second = make(1);
    ASSERT_TRUE(main && second);
    menus.setTrayIconSource({}, L"", LoadIconW(nullptr, IDI_APPLICATION));
    menus.showTrayIcon();
    second->showBalloon(L"Title", L"Text", L"info", 1000, L"onBalloonClicked");
    const std::wstring sep = L"!}}v{}!";
    std::size_t from = player.calls.size();
    SendMessageW(second->getWindow(), WM_USER + 1, 1, NIN_BALLOONUSERCLICK);
    EXPECT_EQ(playerCallsFrom(from),
              (std::vector<std::wstring>{L"set:pelk.__callFunction=onBalloonClicked" + sep}));

    ShowWindow(main->getWindow(), SW_HIDE);
    SendMessageW(second->getWindow(), WM_USER + 1, 1, WM_LBUTTONDBLCLK);
    EXPECT_FALSE(IsWindowVisible(main->getWindow())) << "only the main form answers the icon";
}

// Catches a minimise to the tray that the shell refused being reported as done.
TEST_F(MenusTest, MinimiseToTrayRefusedKeepsTheWindow) {
    Form* main = make(0);
    ASSERT_NE(main, nullptr);
    shell.refuse = {NIM_ADD};
    // The failure box is answered from a second thread.
    std::atomic<bool> done{false};
    std::thread answer([&] {
        for (int i = 0; i < 500 && !done.load(); ++i) {
            HWND box = FindWindowW(L"#32770", L"ERROR");
            if (box) {
                PostMessageW(box, WM_COMMAND, IDOK, 0);
            }
            Sleep(20);
        }
    });
    EXPECT_FALSE(menus.minimizeToTray());
    done.store(true);
    answer.join();
    EXPECT_TRUE(IsWindowVisible(main->getWindow()));
    EXPECT_FALSE(menus.trayIcon().inTray());
}

// Catches the minimise button of a main form that minimises to the tray bringing the hidden
// window back (the system's own minimise running after the form went to the tray), and the button
// of a form that does not go to the tray (or whose icon the shell refused) no longer minimising.
TEST_F(MenusTest, MinimiseButtonToTheTrayLeavesTheFormHidden) {
    enum class Outcome { InTray, Minimised };
    const struct {
        const char* what;
        bool toTray;
        bool shellRefuses;
        Outcome outcome;
    } cases[] = {
        {"to the tray", true, false, Outcome::InTray},
        {"to the tray, the shell refuses", true, true, Outcome::Minimised},
        {"not to the tray", false, false, Outcome::Minimised},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Form* main = make(0);
        ASSERT_NE(main, nullptr);
        shell.refuse.clear();
        if (c.shellRefuses) {
            shell.refuse = {NIM_ADD};
        }
        // The application's minimise, as it runs for the button: to the tray, or the form minimised.
        services.onMinimize = [&](std::int32_t) {
            if (c.toTray) {
                menus.minimizeToTray();
            } else {
                FormInterface& form = *main;
                form.minimize();
            }
        };
        std::atomic<bool> done{false};
        std::thread answer([&] {
            for (int i = 0; i < 500 && !done.load(); ++i) {
                if (HWND box = FindWindowW(L"#32770", L"ERROR")) {
                    PostMessageW(box, WM_COMMAND, IDOK, 0);
                }
                Sleep(20);
            }
        });
        // The button (and the system menu's item) sends this to the form window.
        SendMessageW(main->getWindow(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        done.store(true);
        answer.join();
        services.onMinimize = nullptr;
        test::pumpFor(100);
        EXPECT_EQ(services.minimized, std::vector<std::int32_t>{0});
        if (c.outcome == Outcome::InTray) {
            EXPECT_FALSE(IsWindowVisible(main->getWindow())) << "stays hidden in the tray";
            EXPECT_TRUE(menus.trayIcon().inTray());
        } else {
            EXPECT_TRUE(IsWindowVisible(main->getWindow()));
            EXPECT_TRUE(IsIconic(main->getWindow()));
        }
        if (menus.trayIcon().inTray()) {
            menus.trayIcon().remove();
        }
        services.minimized.clear();
        menus.setMainForm(nullptr);
        forms.clear();
    }
}

// Catches menu and icon handles leaked by rebuilding, re-adding and reloading many times.
TEST_F(MenusTest, ManyRebuildsLeaveHandleCountsFlat) {
    Form* main = make(0);
    ASSERT_NE(main, nullptr);
    main->addMenu(L"File");
    for (int i = 0; i < 3; ++i) {
        main->addMenuItem(L"File", L"Item " + std::to_wstring(i));
        main->addMenuSeparator(L"File");
        menus.addItem(menus.trayMenu(), L"Tray " + std::to_wstring(i));
    }
    const std::filesystem::path icon = temp / L"icon.ico";
    {
        // A 16 x 16, 32-bit icon file.
        std::vector<std::uint8_t> bytes(6 + 16 + 40 + 16 * 16 * 4 + 16 * 4, 0);
        bytes[2] = 1;
        bytes[4] = 1;
        bytes[6] = 16;
        bytes[7] = 16;
        bytes[10] = 1;
        bytes[12] = 32;
        const std::uint32_t size = static_cast<std::uint32_t>(bytes.size() - 22);
        std::memcpy(&bytes[14], &size, 4);
        bytes[18] = 22;
        std::uint8_t* header = &bytes[22];
        header[0] = 40;
        header[4] = 16;
        header[8] = 32;
        header[12] = 1;
        header[14] = 32;
        std::ofstream(icon, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    HWND window = main->getWindow();

    // Ownership, checked handle by handle: a replaced icon and a removed menu are destroyed.
    main->setTrayIcon(icon.wstring());
    const HICON first = menus.trayIcon().icon();
    ASSERT_NE(first, nullptr) << "the icon file loads";
    main->setTrayIcon(icon.wstring());
    ICONINFO info{};
    EXPECT_FALSE(GetIconInfo(first, &info)) << "the replaced icon was destroyed";
    main->addMenu(L"Spare");
    const HMENU spare = GetSubMenu(main->menuBar(), 1);
    ASSERT_NE(spare, nullptr);
    main->removeMenu(L"Spare");
    EXPECT_FALSE(IsMenu(spare)) << "a removed drop-down was destroyed";

    auto cycle = [&] {
        SendMessageW(window, WM_INITMENU, reinterpret_cast<WPARAM>(main->menuBar()), 0);
        menus.trayMenu().rebuild();
        main->setTrayIcon(icon.wstring());
        menus.showTrayIcon();
        main->removeTrayIcon();
    };
    for (int i = 0; i < 50; ++i) {
        cycle();
    }
    const DWORD userBefore = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    const DWORD gdiBefore = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    const ULONGLONG start = GetTickCount64();
    for (int i = 0; i < 10000; ++i) {
        cycle();
    }
    const DWORD userAfter = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    const DWORD gdiAfter = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    std::printf("10000 cycles in %llu ms\n", static_cast<unsigned long long>(GetTickCount64() - start));
    EXPECT_LE(userAfter, userBefore + 5) << userBefore << " -> " << userAfter;
    EXPECT_LE(gdiAfter, gdiBefore + 5) << gdiBefore << " -> " << gdiAfter;
    if (userBefore == 0) {
        // Wine does not count GUI objects; two bitmaps leaked per icon would have used up its GDI
        // table (16384 entries) by now, so the icon would no longer load.
        std::printf("GetGuiResources counts nothing here; checked by the icon still loading\n");
    }
    EXPECT_NE(menus.trayIcon().icon(), nullptr) << "icons still load after the loop";
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(main->menuBar(), 0)), 6) << "3 items, each followed by a separator";
}

} // namespace
} // namespace vz
