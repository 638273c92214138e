// Menus and the tray end to end: a packed project whose movie builds its menus through
// pelk.Menu.*, played by the stand-in player inside the real runtime. The test opens and chooses
// from the menus as a user would (menu bar commands, a right click over the second form's player,
// the tray icon's messages) and reads what the movies received from the player's transcript.
#include "tests/support/runtime_process.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <string>

namespace vz::test {
namespace {

// Command ids in the order the movie made its items (the main form's counter numbers the main
// menu, the tray menu and the context menu alike): 0 separator, 1 &Open, 2 separator,
// 3 Save As..., 4 Hidden, 5 Grey, 6 Checked, 7 Save As (context), 8 separator (tray), 9 To tray.
constexpr WPARAM kOpen = 1;
constexpr WPARAM kSaveAsDots = 3;

bool waitFor(const RuntimeProcess& process, const std::string& raw, DWORD timeoutMs = 30000) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (GetTickCount64() < end) {
        if (process.transcript().contains(raw)) {
            return true;
        }
        if (!process.running()) {
            return false;
        }
        Sleep(50);
    }
    return false;
}

// The window that receives the player's mouse input: the deepest first child of the form window.
HWND playerInputWindow(HWND form) {
    HWND window = GetWindow(form, GW_CHILD);
    while (window && GetWindow(window, GW_CHILD)) {
        window = GetWindow(window, GW_CHILD);
    }
    return window;
}

// Chooses the `downs`-th item of the pop-up menu the process shows (keys posted to the menu
// window, as PLATFORM-NOTES describes); false when no menu appeared.
bool chooseFromPopup(const RuntimeProcess& process, int downs) {
    HWND popup = process.waitForWindow(L"#32768", true, 10000);
    if (!popup) {
        return false;
    }
    for (int i = 0; i < downs; ++i) {
        PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
    }
    PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
    return true;
}

// Catches menus that the movie cannot build through pelk.Menu.*, commands that do not reach the
// movie as event then handler, a context choice that is not delivered to the main form in its
// mode, a balloon click that calls nothing, a tray menu that does not open, minimise to the tray
// from inside a menu delivery that hangs or fails, a double click that does not bring the main
// form back, and the minimise button that does not keep it in the tray.
TEST(MenusEndToEnd, MoviesBuildMenusAndReceiveTheUsersChoices) {
    const fs::path app = packedApp(L"forms_menus_e2e");
    ASSERT_FALSE(app.empty()) << "the test's environment names the packed project";
    RuntimeProcess process(app);
    ASSERT_TRUE(process.started()) << process.startError();
    HWND main = process.waitForForm(L"menus e2e");
    HWND second = process.waitForForm(L"menus e2e second");
    ASSERT_TRUE(main && second);
    ASSERT_TRUE(waitFor(process, "menus-ready")) << process.transcript().text();
    ASSERT_TRUE(waitFor(process, "second-ready")) << process.transcript().text();

    // The menu bar's drop-down opens (the runtime rebuilds it) and its commands come back.
    ASSERT_NE(GetMenu(main), nullptr) << "the movie's addMenu made a menu bar";
    SendMessageW(main, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(main)), 0);
    SendMessageW(main, WM_COMMAND, kOpen, 0);
    SendMessageW(main, WM_COMMAND, kSaveAsDots, 0);
    ASSERT_TRUE(waitFor(process, "onMenuClick_Save_As___!}}v{}!true")) << process.transcript().text();
    Transcript log = process.transcript();
    const std::size_t openEvent =
        log.text().find("pelk.__dispatchEvent!}}v{}!MenuClick_Open!}}v{}!Menu.Main");
    const std::size_t openHandler = log.text().find("onMenuClick_Open!}}v{}!true");
    ASSERT_NE(openEvent, std::string::npos) << log.text();
    ASSERT_NE(openHandler, std::string::npos) << log.text();
    EXPECT_LT(openEvent, openHandler) << "the structured event comes first";

    // A right click over the second form's player: the application's context menu, chosen on
    // the main form, in mode "frame".
    PostMessageW(playerInputWindow(second), WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
    ASSERT_TRUE(chooseFromPopup(process, 1)) << "the context menu opened";
    ASSERT_TRUE(waitFor(process, "ContextMenuClick_Save_As!}}v{}!Menu.Context"))
        << process.transcript().text();
    ASSERT_TRUE(waitFor(process, "\"op\":\"TGotoLabel\"")) << process.transcript().text();
    log = process.transcript();
    EXPECT_TRUE(log.contains("\"Save_As\"],\"ok\":true")) << log.text();
    EXPECT_FALSE(log.contains("onContextMenuClick_Save_As")) << "mode frame makes no handler call";

    // A click on the balloon calls the movie's function with one empty argument.
    PostMessageW(main, WM_USER + 1, 1, NIN_BALLOONUSERCLICK);
    ASSERT_TRUE(waitFor(process, "\"name\":\"onBalloonClicked\"")) << process.transcript().text();

    // The tray icon's right click opens the tray menu; "To tray" (mode "variable") sets the
    // movie's variable, whose reaction minimises the application to the tray.
    PostMessageW(main, WM_USER + 1, 1, WM_CONTEXTMENU);
    ASSERT_TRUE(chooseFromPopup(process, 1)) << "the tray menu opened";
    ASSERT_TRUE(waitFor(process, "TrayMenuClick_To_tray!}}v{}!Menu.Tray")) << process.transcript().text();
    ASSERT_TRUE(waitFor(process, "\"args\":[\"menu_To_tray\",\"true\"]")) << process.transcript().text();
    const ULONGLONG hideEnd = GetTickCount64() + 10000;
    while (IsWindowVisible(main) && GetTickCount64() < hideEnd) {
        Sleep(50);
    }
    EXPECT_FALSE(IsWindowVisible(main)) << "minimised to the tray";
    EXPECT_FALSE(process.transcript().contains("Unable to Set Tray Icon"));

    // A double click on the icon brings the main form back.
    PostMessageW(main, WM_USER + 1, 1, WM_LBUTTONDBLCLK);
    const ULONGLONG showEnd = GetTickCount64() + 10000;
    while (!IsWindowVisible(main) && GetTickCount64() < showEnd) {
        Sleep(50);
    }
    EXPECT_TRUE(IsWindowVisible(main));

    // The minimise button (the system command it sends) goes to the tray as well, and the
    // system's own minimise that follows it does not bring the hidden window back.
    SendMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Sleep(500);
    EXPECT_FALSE(IsWindowVisible(main)) << "the minimise button sent the main form to the tray";

    PostMessageW(main, WM_CLOSE, 0, 0);
    std::vector<BoxSeen> boxes;
    const std::optional<DWORD> code = process.waitForExitDismissing(L"ERROR", 30000, boxes);
    ASSERT_TRUE(code.has_value()) << process.transcript().text();
    EXPECT_EQ(*code, 0u);
    EXPECT_TRUE(boxes.empty()) << "no \"Unable to Set Tray Icon\" box";
    EXPECT_TRUE(process.runtimeFolders().empty()) << "the temporary folder went, icon file included";
}

} // namespace
} // namespace vz::test
