#include "kiosklock/input_hooks.h"

#include <cstdint>

namespace vz::kiosklock {

namespace {

// A low-level hook is called on the thread that installed it, so each hook thread keeps what its
// procedures read in its own thread-local storage. A thread that ends late (after `stop` gave up
// waiting for it) while a newer one runs thus clears only its own: a process-wide table would be
// cleared under the newer thread, and every disabled key would work again.

// The table this thread's hook procedures read; set while the thread's hooks are installed.
thread_local const KeyTable* hookTable = nullptr;

// Modifiers pressed since this thread's hooks were installed, as they saw them.
struct TrackedModifiers {
    bool alt = false;
    bool ctrl = false;
    bool win = false;
};
thread_local TrackedModifiers tracked;

bool keyDown(SHORT state) {
    return (static_cast<unsigned short>(state) & 0x8000u) != 0;
}

void track(DWORD key, bool down) {
    switch (key) {
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
        tracked.alt = down;
        break;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
        tracked.ctrl = down;
        break;
    case VK_LWIN:
    case VK_RWIN:
        tracked.win = down;
        break;
    default:
        break;
    }
}

// The modifiers held for this event: what the hook saw, what the event says of Alt, and the
// asynchronous state for keys pressed before the hooks were installed.
std::uint32_t heldModifiers(const KBDLLHOOKSTRUCT& event) {
    std::uint32_t held = 0;
    if (tracked.alt || (event.flags & LLKHF_ALTDOWN) != 0 || keyDown(GetAsyncKeyState(VK_MENU))) {
        held |= kModifierAlt;
    }
    if (tracked.ctrl || keyDown(GetAsyncKeyState(VK_CONTROL))) {
        held |= kModifierCtrl;
    }
    if (tracked.win || keyDown(GetAsyncKeyState(VK_LWIN)) || keyDown(GetAsyncKeyState(VK_RWIN))) {
        held |= kModifierWin;
    }
    return held;
}

std::uint64_t foregroundWindow() {
    // Windows passed to the library are 32-bit numbers; window handles fit in them.
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(GetForegroundWindow()));
}

LRESULT CALLBACK keyboardProc(int code, WPARAM message, LPARAM data) {
    const KeyTable* table = hookTable;
    if (code == HC_ACTION && table) {
        const auto& event = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
        const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        track(event.vkCode, down);
        // Both the press and the release are swallowed, so no window sees half a combination.
        if (table->swallowsKey(event.vkCode, heldModifiers(event), foregroundWindow())) {
            return 1;
        }
    }
    return CallNextHookEx(nullptr, code, message, data);
}

LRESULT CALLBACK mouseProc(int code, WPARAM message, LPARAM data) {
    const KeyTable* table = hookTable;
    if (code == HC_ACTION && table &&
        (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP || message == WM_RBUTTONDBLCLK) &&
        table->swallowsRightButton(foregroundWindow())) {
        return 1;
    }
    return CallNextHookEx(nullptr, code, message, data);
}

struct ThreadStart {
    const KeyTable* table = nullptr;
    HMODULE module = nullptr;
    HANDLE ready = nullptr;
    bool installed = false;
};

HMODULE thisModule() {
    HMODULE module = nullptr;
    // The hook thread holds its own reference: unloading the library while the thread still runs
    // its code would crash, so the library stays until the thread has ended.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&keyboardProc),
                       &module);
    return module;
}

} // namespace

DWORD WINAPI InputHooks::threadMain(void* parameter) {
    auto& start = *static_cast<ThreadStart*>(parameter);
    const HMODULE module = start.module;
    // The thread's message queue exists before the starter learns the thread id.
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    tracked = TrackedModifiers{};
    hookTable = start.table;
    UniqueHook keyboard(SetWindowsHookExW(WH_KEYBOARD_LL, keyboardProc, module, 0));
    UniqueHook mouse(SetWindowsHookExW(WH_MOUSE_LL, mouseProc, module, 0));
    start.installed = keyboard && mouse;
    const bool installed = start.installed;
    SetEvent(start.ready);
    // `start` belongs to the starter, which may have returned by now.
    if (installed) {
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            DispatchMessageW(&msg);
        }
    }
    keyboard.reset();
    mouse.reset();
    hookTable = nullptr;
    FreeLibraryAndExitThread(module, 0);
}

bool InputHooks::start() {
    if (running()) {
        return true;
    }
    UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!ready) {
        return false;
    }
    ThreadStart start{&table_, thisModule(), ready.get(), false};
    if (!start.module) {
        return false;
    }
    DWORD id = 0;
    UniqueHandle thread(CreateThread(nullptr, 0, &InputHooks::threadMain, &start, 0, &id));
    if (!thread) {
        FreeLibrary(start.module);
        return false;
    }
    const HANDLE waits[] = {ready.get(), thread.get()};
    WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (!start.installed) {
        // The thread ends by itself once it could not hook.
        WaitForSingleObject(thread.get(), INFINITE);
        return false;
    }
    thread_ = std::move(thread);
    threadId_ = id;
    return true;
}

void InputHooks::stop() {
    if (!running()) {
        return;
    }
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    // A thread that does not end in time is left to itself: it holds its own reference on the
    // library, so nothing is unloaded under it.
    WaitForSingleObject(thread_.get(), stopWaitMs_);
    thread_.reset();
    threadId_ = 0;
}

} // namespace vz::kiosklock
