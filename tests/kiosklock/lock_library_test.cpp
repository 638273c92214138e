// The lock library loaded the way the runtime loads it: its exports by their plain names, the key
// table behind the low-level hooks (keys injected with SendInput into a window of this test), the
// shell items (stand-in windows of the shell's classes), the remembered logon-screen state, and
// the restoring by wlRestoreAll and by unloading. The hook thread is also driven on its own, in
// this process, to make one end late.
#include "kiosklock/input_hooks.h"
#include "kiosklock/logon_screen_state.h"
#include "modules/builtin/lock_library.h"
#include "tests/support/message_pump.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vz::test {
namespace {

using Fn0 = int(WINAPI*)();
using Fn1 = int(WINAPI*)(int);
using Fn2 = int(WINAPI*)(int, int);
using Fn3 = int(WINAPI*)(int, int, int);
using Fn4 = int(WINAPI*)(int, int, int, int);
using GetDisabledKeyFn = int(WINAPI*)(int, int*, int*, int*);

template <typename F> F entry(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The built library's path as Windows sees it (the Unix root is drive Z: under Wine).
std::wstring libraryPath() {
    const std::string path = VZ_KIOSK_LOCK_DLL;
    std::wstring wide(path.begin(), path.end());
    if (!wide.empty() && wide[0] == L'/') {
        wide = L"Z:" + wide;
    }
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return wide;
}

// The library, loaded for one test; wlRestoreAll runs before it is freed unless the test frees it.
class Library {
public:
    Library() : module_(LoadLibraryW(libraryPath().c_str())) {}
    ~Library() { release(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    HMODULE get() const { return module_; }
    void release(bool restoreFirst = true) {
        if (module_) {
            if (restoreFirst) {
                entry<Fn0>(module_, "wlRestoreAll")();
            }
            FreeLibrary(module_);
            module_ = nullptr;
        }
    }
    int disableKey(int window, int key, int modifiers, int disable) const {
        return entry<Fn4>(module_, "wlDisableKey")(window, key, modifiers, disable);
    }
    int isKeyDisabled(int window, int key, int modifiers) const {
        return entry<Fn3>(module_, "wlIsKeyDisabled")(window, key, modifiers);
    }
    int disableItem(int item, int disable) const {
        return entry<Fn2>(module_, "wlDisableItem")(item, disable);
    }
    int isItemDisabled(int item) const { return entry<Fn1>(module_, "wlIsItemDisabled")(item); }
    int call0(const char* name) const { return entry<Fn0>(module_, name)(); }
    int call1(const char* name, int a) const { return entry<Fn1>(module_, name)(a); }

private:
    HMODULE module_;
};

// --- a window that records the keys and right clicks it receives ---

std::vector<WPARAM> keysSeen;
int rightClicksSeen = 0;

LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        keysSeen.push_back(wParam);
        return 0;
    case WM_RBUTTONDOWN:
        ++rightClicksSeen;
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

class InputWindow {
public:
    InputWindow() {
        WNDCLASSW cls{};
        cls.lpfnWndProc = recordingProc;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.lpszClassName = L"VzKioskLockTestInput";
        RegisterClassW(&cls);
        window_ = CreateWindowExW(WS_EX_TOPMOST, cls.lpszClassName, L"input", WS_POPUP | WS_VISIBLE, 100, 100,
                                  300, 200, nullptr, nullptr, cls.hInstance, nullptr);
        focus();
    }
    ~InputWindow() { DestroyWindow(window_); }
    InputWindow(const InputWindow&) = delete;
    InputWindow& operator=(const InputWindow&) = delete;

    HWND get() const { return window_; }
    void focus() const {
        SetForegroundWindow(window_);
        SetActiveWindow(window_);
        SetFocus(window_);
        pumpFor(100);
    }

private:
    HWND window_ = nullptr;
};

// Presses the keys in order and releases them in reverse; gives the keys the window saw.
std::vector<WPARAM> press(const InputWindow& window, std::initializer_list<WORD> keys) {
    window.focus();
    keysSeen.clear();
    std::vector<INPUT> inputs;
    for (WORD key : keys) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = key;
        inputs.push_back(in);
    }
    for (auto it = keys.end(); it != keys.begin();) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = *--it;
        in.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(in);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    pumpFor(200);
    return keysSeen;
}

bool saw(const std::vector<WPARAM>& keys, WPARAM key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

int rightClick(const InputWindow& window) {
    window.focus();
    rightClicksSeen = 0;
    RECT rect{};
    GetWindowRect(window.get(), &rect);
    SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    INPUT inputs[2]{};
    inputs[0].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    inputs[1].type = INPUT_MOUSE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    SendInput(2, inputs, sizeof(INPUT));
    pumpFor(200);
    return rightClicksSeen;
}

// --- stand-in windows of the shell's classes ---

HWND standIn(const wchar_t* className, HWND parent = nullptr) {
    WNDCLASSW cls{};
    cls.lpfnWndProc = DefWindowProcW;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = className;
    RegisterClassW(&cls);
    const DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE;
    return CreateWindowExW(0, className, L"", style, 0, 0, 40, 40, parent, nullptr, cls.hInstance, nullptr);
}

bool shown(HWND window) {
    return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

struct ShellStandIns {
    HWND desktop = standIn(L"Progman");
    HWND taskbar = standIn(L"Shell_TrayWnd");
    HWND start = standIn(L"Start", taskbar);
    ~ShellStandIns() {
        DestroyWindow(desktop);
        DestroyWindow(taskbar);
    }
};

// --- the tests ---

// Catches a missing or decorated export: the runtime binds all 26 by their plain names.
TEST(LockLibrary, ExportsEveryEntryPointByItsPlainName) {
    Library library;
    ASSERT_NE(library.get(), nullptr) << "load " << VZ_KIOSK_LOCK_DLL;
    for (const char* name : kLockLibraryEntryPoints) {
        EXPECT_NE(GetProcAddress(library.get(), name), nullptr) << name;
    }
}

// Catches a table that an enable of another triple clears, or one that reads back wrong.
TEST(LockLibrary, KeyTableThroughTheEntryPoints) {
    Library library;
    ASSERT_NE(library.get(), nullptr);
    EXPECT_EQ(library.disableKey(0, VK_TAB, 1, 1), 1);
    EXPECT_EQ(library.disableKey(0, VK_ESCAPE, 2, 1), 1);
    EXPECT_EQ(library.isKeyDisabled(0, VK_TAB, 1), 1);
    library.disableKey(0, VK_TAB, 2, 0);
    EXPECT_EQ(library.isKeyDisabled(0, VK_TAB, 1), 1) << "an enable with another modifier";
    int window = -1, key = -1, modifiers = -1;
    const auto getDisabledKey = entry<GetDisabledKeyFn>(library.get(), "wlGetDisabledKey");
    ASSERT_EQ(getDisabledKey(1, &window, &key, &modifiers), 1);
    EXPECT_EQ(window, 0);
    EXPECT_EQ(key, VK_ESCAPE);
    EXPECT_EQ(modifiers, 2);
    EXPECT_EQ(getDisabledKey(2, &window, &key, &modifiers), 0);
    EXPECT_EQ(getDisabledKey(-1, nullptr, nullptr, nullptr), 0);
    library.disableKey(0, VK_TAB, 1, 0);
    EXPECT_EQ(library.isKeyDisabled(0, VK_TAB, 1), 0);
    EXPECT_EQ(library.call0("wlRestoreAll"), 1);
    EXPECT_EQ(library.isKeyDisabled(0, VK_ESCAPE, 2), 0);
}

// Catches hooks that do not swallow (or swallow too much), a matching enable that leaves the key
// dead, and an enable of another triple that brings it back.
TEST(LockLibrary, HooksSwallowOnlyDisabledCombinations) {
    Library library;
    ASSERT_NE(library.get(), nullptr);
    InputWindow window;
    const auto before = press(window, {VK_MENU, VK_TAB});
    if (!saw(before, VK_TAB)) {
        GTEST_SKIP() << "injected keys do not reach a window of this test on this display";
    }

    library.disableKey(0, VK_TAB, 1, 1);
    library.disableKey(0, VK_ESCAPE, 2, 1);
    library.disableKey(0, 0, 8, 1);
    library.disableKey(0, VK_APPS, 0, 1);
    const auto altTab = press(window, {VK_MENU, VK_TAB});
    EXPECT_FALSE(saw(altTab, VK_TAB)) << "Alt+Tab swallowed";
    EXPECT_TRUE(saw(altTab, VK_MENU)) << "Alt itself passes";
    EXPECT_TRUE(saw(press(window, {VK_TAB}), VK_TAB)) << "Tab alone passes";
    EXPECT_FALSE(saw(press(window, {VK_CONTROL, VK_ESCAPE}), VK_ESCAPE)) << "Ctrl+Esc swallowed";
    EXPECT_TRUE(saw(press(window, {VK_ESCAPE}), VK_ESCAPE)) << "Esc alone passes";
    EXPECT_FALSE(saw(press(window, {VK_LWIN}), VK_LWIN)) << "Windows key swallowed";
    EXPECT_FALSE(saw(press(window, {VK_APPS}), VK_APPS)) << "Apps key swallowed";
    EXPECT_TRUE(saw(press(window, {'A'}), 'A')) << "other keys pass";

    library.disableKey(0, VK_TAB, 2, 0);
    EXPECT_FALSE(saw(press(window, {VK_MENU, VK_TAB}), VK_TAB)) << "an enable of another triple";
    library.disableKey(0, VK_TAB, 1, 0);
    EXPECT_TRUE(saw(press(window, {VK_MENU, VK_TAB}), VK_TAB)) << "the matching enable";
    EXPECT_FALSE(saw(press(window, {VK_CONTROL, VK_ESCAPE}), VK_ESCAPE)) << "the other entries stay";

    library.call0("wlRestoreAll");
    EXPECT_TRUE(saw(press(window, {VK_CONTROL, VK_ESCAPE}), VK_ESCAPE)) << "wlRestoreAll";
    EXPECT_TRUE(saw(press(window, {VK_LWIN}), VK_LWIN)) << "wlRestoreAll";
}

// Catches a mouse hook that misses the right button or swallows it after its enable.
TEST(LockLibrary, RightButtonDisabledAndEnabled) {
    Library library;
    ASSERT_NE(library.get(), nullptr);
    InputWindow window;
    if (rightClick(window) != 1) {
        GTEST_SKIP() << "injected clicks do not reach a window of this test on this display";
    }
    library.disableKey(0, 2, 0, 1);
    EXPECT_EQ(rightClick(window), 0);
    library.disableKey(0, 2, 0, 0);
    EXPECT_EQ(rightClick(window), 1);
}

// Catches items that hide nothing, show windows they did not hide, or stay hidden after
// wlRestoreAll.
TEST(LockLibrary, ItemsHideAndShowTheShellWindows) {
    Library library;
    ASSERT_NE(library.get(), nullptr);
    ShellStandIns shell;
    ASSERT_TRUE(shell.desktop && shell.taskbar && shell.start);
    EXPECT_EQ(library.disableItem(4, 1), 0) << "unknown item";

    EXPECT_EQ(library.disableItem(5, 1), 1);
    EXPECT_FALSE(shown(shell.taskbar));
    EXPECT_TRUE(shown(shell.desktop));
    EXPECT_EQ(library.isItemDisabled(5), 1);
    library.disableItem(5, 0);
    EXPECT_TRUE(shown(shell.taskbar));
    EXPECT_EQ(library.isItemDisabled(5), 0);

    library.disableItem(3, 1);
    EXPECT_FALSE(shown(shell.start));
    EXPECT_TRUE(shown(shell.taskbar));
    library.disableItem(2, 1);
    EXPECT_FALSE(shown(shell.desktop));
    library.disableItem(5, 1);

    // A window someone else hid stays hidden when its item is enabled.
    HWND hiddenBefore = standIn(L"Progman");
    ShowWindow(hiddenBefore, SW_HIDE);
    library.disableItem(2, 1);
    library.disableItem(2, 0);
    EXPECT_TRUE(shown(shell.desktop));
    EXPECT_FALSE(shown(hiddenBefore));
    DestroyWindow(hiddenBefore);

    library.call0("wlRestoreAll");
    EXPECT_TRUE(shown(shell.start));
    EXPECT_TRUE(shown(shell.taskbar));
    EXPECT_EQ(library.isItemDisabled(3), 0);
}

// Catches a library that leaves the taskbar hidden when it is unloaded without wlRestoreAll
// (a kiosk that ends without restoring).
TEST(LockLibrary, UnloadingShowsHiddenItems) {
    ShellStandIns shell;
    Library library;
    ASSERT_NE(library.get(), nullptr);
    library.disableItem(5, 1);
    library.disableItem(3, 1);
    ASSERT_FALSE(shown(shell.taskbar));
    library.release(false);
    EXPECT_TRUE(shown(shell.taskbar));
    EXPECT_TRUE(shown(shell.start));
}

// Catches a logon-screen state that is not kept across loads, or one that claims to install
// something into the system's logon.
TEST(LockLibrary, LogonScreenStateIsRememberedPerUser) {
    {
        Library library;
        ASSERT_NE(library.get(), nullptr);
        library.call1("wlUninstallGina", 26);
        EXPECT_EQ(library.call0("wlIsGinaInstalled"), 0);
        EXPECT_EQ(library.call0("wlNeedGinaInstall"), 0);
        EXPECT_EQ(library.call1("wlInstallGina", 25), 1);
        EXPECT_EQ(library.call0("wlIsGinaInstalled"), 1);
    }
    DWORD value = 0, size = sizeof(value);
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, kiosklock::kLogonStateKey, kiosklock::kLogonStateValue,
                           RRF_RT_REG_DWORD, nullptr, &value, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
    Library again;
    ASSERT_NE(again.get(), nullptr);
    EXPECT_EQ(again.call0("wlIsGinaInstalled"), 1) << "kept across loads";
    EXPECT_EQ(again.call1("wlUninstallGina", 26), 1);
    EXPECT_EQ(again.call0("wlIsGinaInstalled"), 0);
    EXPECT_EQ(again.call1("wlUninstallGina", 26), 1) << "uninstalling twice is no failure";
}

// Catches entry points that answer nonsense: the real ones report the system, the refused ones 0.
TEST(LockLibrary, InformationAndRefusedEntryPoints) {
    Library library;
    ASSERT_NE(library.get(), nullptr);
    EXPECT_EQ(library.call0("wlVersion"), 100);
    EXPECT_EQ(library.call0("wlIsNTSystem"), 1);
    // Major * 100 + minor: Windows 5.1 and later, a one-digit minor version.
    const int version = library.call0("wlWinVersion");
    EXPECT_GE(version / 100, 5) << version;
    EXPECT_LT(version % 100, 10) << version;
    const int admin = library.call0("wlIsAdmin");
    EXPECT_TRUE(admin == 0 || admin == 1);
    for (const char* name : {"wlDesktopIconCount", "wlRestoreDesktopIcons"}) {
        EXPECT_EQ(library.call0(name), 0) << name;
    }
    EXPECT_EQ(library.call1("wlExitWindows", 0), 0);
    EXPECT_EQ(library.call1("wlGetKeyState", VK_NUMLOCK), 0);
    EXPECT_EQ(library.call0("wlExit"), 1);
}

// --- the hook thread on its own ---

// Catches a hook thread that ends late (after `stop` gave up waiting for it, as a busy system can
// make it) switching off the hooks of the thread started after it: every disabled key would work
// again while the kiosk believes them locked.
TEST(LockLibrary, AHookThreadThatEndsLateLeavesTheNewerOneAlone) {
    InputWindow window;
    if (!saw(press(window, {VK_MENU, VK_TAB}), VK_TAB)) {
        GTEST_SKIP() << "injected keys do not reach a window of this test on this display";
    }
    kiosklock::KeyTable table;
    table.add({0, VK_TAB, kiosklock::kModifierAlt});
    // A short stop wait: the test holds the first thread well beyond it.
    kiosklock::InputHooks hooks(table, 200);
    ASSERT_TRUE(hooks.start());
    EXPECT_FALSE(saw(press(window, {VK_MENU, VK_TAB}), VK_TAB)) << "the first thread swallows Alt+Tab";

    UniqueHandle late(OpenThread(SYNCHRONIZE | THREAD_SUSPEND_RESUME, FALSE, hooks.threadId()));
    ASSERT_TRUE(late);
    ASSERT_NE(SuspendThread(late.get()), static_cast<DWORD>(-1));
    hooks.stop();
    EXPECT_FALSE(hooks.running());
    EXPECT_EQ(WaitForSingleObject(late.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the first thread is late";
    ASSERT_TRUE(hooks.start());
    ResumeThread(late.get());
    ASSERT_EQ(WaitForSingleObject(late.get(), 10000), static_cast<DWORD>(WAIT_OBJECT_0))
        << "the late thread ended";

    EXPECT_FALSE(saw(press(window, {VK_MENU, VK_TAB}), VK_TAB)) << "the newer thread still swallows Alt+Tab";
    EXPECT_TRUE(saw(press(window, {VK_TAB}), VK_TAB)) << "and lets Tab alone pass";
    hooks.stop();
    EXPECT_TRUE(saw(press(window, {VK_MENU, VK_TAB}), VK_TAB)) << "stopped, it swallows nothing";
}

} // namespace
} // namespace vz::test
