// The low-level keyboard and mouse hooks that swallow the disabled combinations. They run on a
// thread of the library with its own message loop: a low-level hook is called on the thread that
// installed it, and a script thread busy in a modal loop would otherwise stall every key press.
#pragma once

#include "kiosklock/key_table.h"
#include "platform/win_handles.h"

#include <windows.h>

namespace vz::kiosklock {

class InputHooks {
public:
    explicit InputHooks(const KeyTable& table) : table_(table) {}
    ~InputHooks() = default;
    InputHooks(const InputHooks&) = delete;
    InputHooks& operator=(const InputHooks&) = delete;

    // Starts the hook thread unless it runs; true once both hooks are installed.
    bool start();
    // Ends the hook thread and waits for it. Not for DllMain: the thread's exit needs the loader
    // lock.
    void stop();
    bool running() const noexcept { return thread_.get() != nullptr; }

private:
    static DWORD WINAPI threadMain(void* parameter);

    const KeyTable& table_;
    UniqueHandle thread_;
    DWORD threadId_ = 0;
};

} // namespace vz::kiosklock
