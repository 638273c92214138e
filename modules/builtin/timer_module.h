// pelk.Application.Timer: numbered multimedia timers that call back into the movie of the form
// that started them, once or periodically, with a running count.
//
// Ticks run on the system's multimedia-timer thread. Each tick sends its delivery to a
// message-only window of the user-interface thread and waits, so the movie calls run on that
// thread (and wait while it is busy, for instance in delay). The form is looked up there too,
// since the registry's tables belong to the user-interface thread.
#pragma once

#include "modules/builtin/builtin_support.h"
#include "platform/message_window.h"
#include "sdk/runtime_module.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <windows.h>

namespace vz {

class FormInterface;

// The abstract timer: destroy, start, stop, tick, in this order.
class ScriptTimer {
public:
    virtual ~ScriptTimer() = default;
    // Creates the system timer; false (and a stopped timer) when the system refuses it.
    virtual bool start(std::int32_t id, std::int32_t delayMs, bool periodic) = 0;
    // Kills the system timer; does not wait for a tick that is running.
    virtual void stop() = 0;
    // One expiry, on the timer thread.
    virtual void tick() = 0;
};

class AppTimer;

class TimerModule final : public RuntimeModule {
public:
    static TimerModule& instance();
    ~TimerModule() override;

    bool registerMethods() override;
    // The base behaviour, then every timer stopped, destroyed (waiting for a running tick) and
    // the table emptied: no tick is delivered after this returns.
    void releaseMethods() override;
    void tick() override {}

    std::wstring start(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring stop(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring stopAll(FormInterface& form, const builtin::Arguments& arguments);

    // For tests: whether the table has a timer of that id, and whether its system timer runs.
    bool hasTimer(std::int32_t id) const { return timers_.count(id) != 0; }
    bool isRunning(std::int32_t id) const;
    std::size_t timerCount() const { return timers_.size(); }

    // Runs one tick's delivery on the user-interface thread (from the sink window).
    void deliverTick(std::int32_t timerId, std::int32_t formId, std::int32_t count);

private:
    TimerModule();
    // The message-only window that ticks send to; created by the first timer, on the
    // user-interface thread.
    HWND sinkWindow();
    // A tick's delivery, sent by its timer thread: wParam the tick state, lParam the count.
    void onTickMessage(WPARAM wParam, LPARAM lParam);
    void destroyTimers();

    std::map<std::int32_t, std::unique_ptr<AppTimer>> timers_;
    MessageWindow sink_;
};

} // namespace vz
