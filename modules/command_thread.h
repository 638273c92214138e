// The command thread: gives every registered module a turn (`tick`) every 40 ms while the
// registry's `tickEnabled` is set, until its quit event is signalled. The quit event has no name,
// so it belongs to this process alone: another copy of the program stopping its own thread
// cannot reach this one.
#pragma once

#include <windows.h>

#include "platform/win_handles.h"

namespace vz {

class ModuleRegistry;

class CommandThread {
public:
    // Sleep after each pass over the modules; a pass's own time adds to it.
    static constexpr DWORD kPeriodMs = 40;
    // How long `stop` waits before terminating a thread stuck in a `tick`.
    static constexpr DWORD kStopTimeoutMs = 10000;

    CommandThread() = default;
    ~CommandThread() { stop(); }
    CommandThread(const CommandThread&) = delete;
    CommandThread& operator=(const CommandThread&) = delete;

    // Creates the quit event and the thread. False (nothing left running) when either fails.
    bool start(ModuleRegistry& registry);
    // Signals the quit event, waits up to `timeoutMs` for the thread and terminates it when it
    // has not ended; releases both handles. Nothing when nothing runs. Gives true when the
    // thread ended by itself.
    bool stop(DWORD timeoutMs = kStopTimeoutMs);
    bool running() const { return static_cast<bool>(thread_); }
    DWORD threadId() const { return threadId_; }

private:
    static DWORD WINAPI run(void* parameter);

    ModuleRegistry* registry_ = nullptr;
    UniqueHandle quitEvent_;
    UniqueHandle thread_;
    DWORD threadId_ = 0;
};

} // namespace vz
