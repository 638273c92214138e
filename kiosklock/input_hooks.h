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
    // How long `stop` waits for the hook thread to end.
    static constexpr DWORD kStopWaitMs = 5000;

    explicit InputHooks(const KeyTable& table, DWORD stopWaitMs = kStopWaitMs)
        : table_(table), stopWaitMs_(stopWaitMs) {}
    ~InputHooks() = default;
    InputHooks(const InputHooks&) = delete;
    InputHooks& operator=(const InputHooks&) = delete;

    // Starts the hook thread unless it runs; true once both hooks are installed.
    bool start();
    // Ends the hook thread and waits for it, at most the stop wait. A thread that is late goes on
    // to its end by itself and touches nothing of a thread started after it. Not for DllMain: the
    // thread's exit needs the loader lock.
    void stop();
    bool running() const noexcept { return thread_.get() != nullptr; }
    // The running hook thread's id, 0 when none runs.
    DWORD threadId() const noexcept { return threadId_; }

private:
    static DWORD WINAPI threadMain(void* parameter);

    const KeyTable& table_;
    DWORD stopWaitMs_;
    UniqueHandle thread_;
    DWORD threadId_ = 0;
};

} // namespace vz::kiosklock
