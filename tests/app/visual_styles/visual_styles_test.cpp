// The runtime with visual styles on: its manifest makes the system load version 6 of the common
// controls, whose dialog, message-box and status-bar controls differ from version 5's. Driven from
// outside as a user would: the password dialog, the status bar a plug-in shows, the "RUNTIME
// ERROR" box, and the question of `exit "ask"` answered Cancel, then OK.
#include "tests/support/message_box_driver.h"
#include "tests/support/runtime_process.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <cwctype>

namespace vz::test {
namespace {

constexpr wchar_t kDialogClass[] = L"#32770";

// The paths of the modules loaded in a process.
std::vector<std::wstring> modulesOf(HANDLE process) {
    std::vector<HMODULE> modules(512);
    DWORD needed = 0;
    if (!EnumProcessModulesEx(process, modules.data(), static_cast<DWORD>(modules.size() * sizeof(HMODULE)),
                              &needed, LIST_MODULES_ALL)) {
        return {};
    }
    modules.resize(std::min<std::size_t>(modules.size(), needed / sizeof(HMODULE)));
    std::vector<std::wstring> paths;
    for (HMODULE module : modules) {
        wchar_t path[MAX_PATH] = {};
        if (GetModuleFileNameExW(process, module, path, MAX_PATH) > 0) {
            std::wstring lower(path);
            std::transform(lower.begin(), lower.end(), lower.begin(), [](wchar_t c) {
                return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
            });
            paths.push_back(lower);
        }
    }
    return paths;
}

// The common controls the process uses: version 6 lives in the side-by-side store.
bool usesCommonControls6(HANDLE process) {
    const auto paths = modulesOf(process);
    return std::any_of(paths.begin(), paths.end(), [](const std::wstring& p) {
        return p.ends_with(L"\\comctl32.dll") && p.find(L"common-controls") != std::wstring::npos &&
               p.find(L"_6.0.") != std::wstring::npos;
    });
}

HWND waitForBox(const RuntimeProcess& process, const std::wstring& caption, const std::wstring& text) {
    return process.waitForWindow(kDialogClass, true, 30000, [&](HWND w) {
        return windowText(w) == caption && childWithText(w, text) != nullptr;
    });
}

// A control's text as the control gives it (GetWindowText does not ask a control of another
// process; WM_GETTEXT is carried across, and a status bar answers with its first part).
std::wstring controlText(HWND control) {
    wchar_t text[256] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(control, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                        &copied);
    return text;
}

HWND statusBarOf(HWND form) {
    return FindWindowExW(form, nullptr, STATUSCLASSNAMEW, nullptr);
}

// Catches a manifest that no longer brings visual styles, and a runtime that behaves otherwise
// with them: the password dialog refusing the right password, a status bar that does not show its
// text at the bottom or does not grow the form, message boxes with other buttons or texts, or a
// Cancel that quits.
TEST(VisualStyles, DialogsMessageBoxesAndStatusBarBehaveAsBefore) {
    RuntimeProcess process(packedApp(L"visual_styles"));
    ASSERT_TRUE(process.started()) << process.startError();

    // The password dialog, before anything else runs.
    HWND dialog = process.waitForWindow(kDialogClass, true);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(windowText(dialog), L"Visual styles");
    EXPECT_TRUE(usesCommonControls6(process.handle())) << "the runtime does not use common controls 6";
    HWND field = GetDlgItem(dialog, 1000);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(GetWindowLongPtrW(field, GWL_STYLE) & ES_PASSWORD);
    EXPECT_NE(SendMessageW(field, EM_GETPASSWORDCHAR, 0, 0), 0);
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"s3cret"));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));

    // The status bar the movie's plug-in call shows: its text, at the bottom, the form grown.
    HWND form = process.waitForForm(L"visual styles");
    ASSERT_NE(form, nullptr);
    HWND bar = nullptr;
    for (int i = 0; i < 500 && ((bar = statusBarOf(form)) == nullptr || controlText(bar).empty()); ++i) {
        Sleep(20);
    }
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(controlText(bar), L"ready, with styles");
    RECT client{};
    GetClientRect(form, &client);
    RECT barRect{};
    GetWindowRect(bar, &barRect);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&barRect), 2);
    EXPECT_EQ(barRect.bottom, client.bottom);
    EXPECT_EQ(client.bottom, 240 + (barRect.bottom - barRect.top));

    // The warning for an unknown command: its texts and one OK button.
    HWND error = waitForBox(process, kRuntimeErrorCaption, L"OK");
    ASSERT_NE(error, nullptr);
    const BoxSeen errorSeen = readBox(error);
    ASSERT_EQ(errorSeen.buttons.size(), 1u);
    EXPECT_EQ(errorSeen.buttons[0].id, IDOK);
    EXPECT_NE(errorSeen.allText().find(L"noSuchCommand"), std::wstring::npos);
    EXPECT_NE(errorSeen.icon, nullptr);
    pressButton(error, IDOK);

    // exit "ask": OK and Cancel; Cancel keeps the application, OK ends it.
    HWND question = waitForBox(process, L"Information", L"Quit now?");
    ASSERT_NE(question, nullptr);
    const BoxSeen questionSeen = readBox(question);
    std::vector<int> ids;
    for (const BoxButton& b : questionSeen.buttons) {
        ids.push_back(b.id);
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{IDOK, IDCANCEL}));
    pressButton(question, IDCANCEL);
    HWND again = waitForBox(process, L"Information", L"Really quit?");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(process.running());
    pressButton(again, IDOK);
    EXPECT_EQ(process.waitForExit(30000), 0u);

    const Transcript log = process.transcript();
    for (const char* trace : {"status bar shown", "runtime error box closed", "kept running"}) {
        EXPECT_TRUE(log.find("trace", "text", trace).has_value()) << trace;
    }
    EXPECT_EQ(log.answersFor("pelk.Extensions.StatusBar.show").size(), 1u);
}

} // namespace
} // namespace vz::test
