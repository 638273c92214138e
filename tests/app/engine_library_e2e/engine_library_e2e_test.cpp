// The movie library in engine mode: movies compiled by Haxe with pelk (from its source, and linked
// from pelk.swc as an ActionScript 3 project links it), played by the real engine inside the
// packed runtime. The movies check the answers themselves and end the process with 42 when every
// check held; a failed check is in the transcript (VZ_CHECK_FAILED) and in the exit code (10 + its
// number). The test plays the user where a movie needs one: it dismisses the runtime's error
// boxes, chooses the menu item the movie built and asks the second form to close.
#include "tests/support/runtime_process.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace vz::test {
namespace {

constexpr DWORD kRunMs = 120000;

void useTheEngine() {
    // The engine of this test's own listens at VZ_PLAYER_ENGINE_ADDRESS (with_engine.sh).
    ASSERT_NE(::GetEnvironmentVariableW(L"VZ_PLAYER_ENGINE_ADDRESS", nullptr, 0), 0u);
    ::SetEnvironmentVariableW(L"VZ_PLAYER_ENGINE", L"ruffle");
}

// The failed checks the movies reported.
std::string reported(const RuntimeProcess& app) {
    std::string out;
    for (const TranscriptLine& line : app.transcript().events("call")) {
        const std::string request = line["request"];
        if (request.find("pelk.Application.setEnvVar") != std::string::npos &&
            (request.find("VZ_CHECK_FAILED") != std::string::npos ||
             request.find("VZ_SECOND_FAILED") != std::string::npos)) {
            out += request + "\n";
        }
    }
    return out.empty() ? "(no failed check reported)\n" : out;
}

// Opens the menu bar's drop-down of this mnemonic as the keyboard does and chooses its first item
// (keys posted to the menu window, as PLATFORM-NOTES describes; Wine answers no menu query from
// another process). False when no drop-down appeared.
bool chooseFirstItem(const RuntimeProcess& app, HWND form, wchar_t mnemonic) {
    PostMessageW(form, WM_SYSCOMMAND, SC_KEYMENU, mnemonic);
    HWND drop = app.waitForWindow(L"#32768", true, 10000);
    if (!drop) {
        return false;
    }
    PostMessageW(drop, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(drop, WM_KEYDOWN, VK_RETURN, 0);
    return true;
}

// Chooses the `downs`-th item of the pop-up menu the process shows; false when none appeared.
bool chooseFromPopup(const RuntimeProcess& app, int downs) {
    HWND popup = app.waitForWindow(L"#32768", true, 10000);
    if (!popup) {
        return false;
    }
    for (int i = 0; i < downs; ++i) {
        PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
    }
    PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
    return true;
}

// The window that receives the player's mouse input: the deepest first child of the form window.
HWND playerInputWindow(HWND form) {
    HWND window = GetWindow(form, GW_CHILD);
    while (window && GetWindow(window, GW_CHILD)) {
        window = GetWindow(window, GW_CHILD);
    }
    return window;
}

// The visible form windows of the process other than `except`.
std::vector<HWND> otherForms(const RuntimeProcess& app, HWND except) {
    std::vector<HWND> found;
    for (HWND w : windowsOf(app.id(), kFormWindowClassName, true)) {
        if (w != except) {
            found.push_back(w);
        }
    }
    return found;
}

// Catches a module call that does not reach the runtime or whose answer the library reads wrong
// (strings with escaped characters, numbers, booleans, arrays, constants, properties), a lacking
// module that throws in the movie or shows no error box, and events that do not reach their
// listeners or whose listeners cannot call back: FormResize raised by the movie's own call, timer
// ticks re-armed and stopped from their own handlers, a menu click, a created form's FormClose
// whose listener closes that form, tray-menu, balloon and context-menu clicks; a splash screen in
// engine mode.
TEST(EngineLibraryE2e, SourceMovieCallsEveryModuleAndReceivesEvents) {
    useTheEngine();
    RuntimeProcess::Options options;
    options.arguments = L"alpha \"two words\"";
    RuntimeProcess app(packedApp(L"engine_library"), options);
    ASSERT_TRUE(app.started()) << app.startError();

    std::vector<BoxSeen> boxes;
    bool chose = false;
    bool askedToClose = false;
    bool splashSeen = false;
    bool trayChosen = false;
    bool contextChosen = false;
    HWND main = nullptr;
    std::optional<DWORD> code;
    const ULONGLONG end = GetTickCount64() + kRunMs;
    while (!(code = app.waitForExit(50)) && GetTickCount64() < end) {
        if (HWND box = findBox(app.id(), kRuntimeErrorCaption)) {
            Sleep(100); // let the box lay out its texts
            boxes.push_back(readBox(box));
            pressButton(box, IDOK);
            Sleep(200);
            continue;
        }
        splashSeen = splashSeen || !windowsOf(app.id(), L"PELKLOAM3SPLASHWINDOW", true).empty();
        const Transcript log = app.transcript();
        if (!chose && log.contains("stage-menus-built")) {
            main = app.waitForForm(L"Engine library e2e", 5000);
            ASSERT_NE(main, nullptr);
            ASSERT_TRUE(chooseFirstItem(app, main, L'r')) << "the movie's menu bar has its drop-down";
            chose = true;
        }
        if (!askedToClose && log.contains("stage-second-ready")) {
            const std::vector<HWND> second = otherForms(app, main);
            ASSERT_EQ(second.size(), 1u) << "the movie created one more form";
            // The close button's request: with the exit handler on, it becomes FormClose.
            PostMessageW(second[0], WM_SYSCOMMAND, SC_CLOSE, 0);
            askedToClose = true;
        }
        if (!trayChosen && log.contains("stage-tray-built")) {
            // The tray icon's messages (its callback message, icon id 1): a balloon click, then
            // the right click that opens the tray menu.
            PostMessageW(main, WM_USER + 1, 1, NIN_BALLOONUSERCLICK);
            PostMessageW(main, WM_USER + 1, 1, WM_CONTEXTMENU);
            ASSERT_TRUE(chooseFromPopup(app, 1)) << "the tray menu opened";
            trayChosen = true;
        }
        if (!contextChosen && log.contains("stage-context-ready")) {
            PostMessageW(playerInputWindow(main), WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
            ASSERT_TRUE(chooseFromPopup(app, 1)) << "the context menu opened";
            contextChosen = true;
        }
    }
    if (!code) {
        app.terminate();
    }
    ASSERT_TRUE(code) << "the movie did not end the process\n" << reported(app) << app.transcript().text();
    EXPECT_EQ(*code, 42u) << reported(app);
    EXPECT_TRUE(chose && askedToClose && trayChosen && contextChosen);
    EXPECT_TRUE(splashSeen) << "the project's splash screen showed";
    // The lacking modules' calls, in the order the movie made them, each with the runtime's box.
    const std::vector<std::wstring> lacking = {L"pelk.Application.Kiosk", L"pelk.Application.Screensaver",
                                               L"pelk.Extensions.Absent", L"noSuchMethod", L"pelk.Nowhere"};
    ASSERT_EQ(boxes.size(), lacking.size());
    for (size_t i = 0; i < lacking.size(); ++i) {
        EXPECT_NE(boxes[i].allText().find(lacking[i]), std::wstring::npos) << i;
    }
}

// Catches a movie linking pelk.swc that cannot shake hands, read the answers or receive events.
TEST(EngineLibraryE2e, SwcMovieShakesHandsCallsAndReceivesEvents) {
    useTheEngine();
    RuntimeProcess app(packedApp(L"engine_library_swc"));
    ASSERT_TRUE(app.started()) << app.startError();
    std::vector<BoxSeen> boxes;
    const auto code = app.waitForExitDismissing(kRuntimeErrorCaption, kRunMs, boxes);
    ASSERT_TRUE(code) << "the movie did not end the process\n" << reported(app) << app.transcript().text();
    EXPECT_EQ(*code, 42u) << reported(app);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].allText().find(L"pelk.Application.Kiosk"), std::wstring::npos);
    EXPECT_NE(boxes[1].allText().find(L"pelk.Extensions.Absent"), std::wstring::npos);
}

} // namespace
} // namespace vz::test
