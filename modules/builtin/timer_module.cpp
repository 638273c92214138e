#include "modules/builtin/timer_module.h"

#include "bridge/movie_delivery.h"
#include "bridge/wire_format.h"
#include "modules/builtin/builtin_method.h"
#include "modules/module_registry.h"
#include "platform/win_handles.h"
#include "sdk/form_interface.h"

#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace vz {

using builtin::Arguments;

namespace {

// What a timer shares with its ticks. The timer thread reaches it only through the table of live
// timers below, under the one lock, and holds it by shared pointer while a tick runs, so a timer
// can be released at any moment without a tick touching freed memory.
struct TickState {
    std::int32_t id = 0;
    std::int32_t formId = 0;
    std::int32_t count = 0;
    UINT handle = 0;
    bool periodic = true;
    bool stopped = true;
    bool fired = false;     // a one-shot timer has had its tick
    bool releasing = false; // the timer object is being destroyed
    int runningTicks = 0;
    // Ticks whose delivery runs now on the sink's thread: their timer thread waits for that
    // thread, so that thread must never wait for them (a handler re-arming its own timer).
    int deliveringTicks = 0;
    HWND sink = nullptr;
    DWORD sinkThread = 0;
};

// One lock for every timer: the system runs all multimedia-timer callbacks on one thread anyway.
// The lock and the table are never destroyed: the module releases its timers from its own
// destructor at process exit, which may come after other function-local objects are gone.
std::mutex& tickLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::map<DWORD_PTR, std::shared_ptr<TickState>>& liveTimers() {
    static auto* timers = new std::map<DWORD_PTR, std::shared_ptr<TickState>>;
    return *timers;
}

std::atomic<DWORD_PTR> nextTimerKey{1};

// Sent by a tick to the sink window: wParam the tick state, lParam the count before the tick.
constexpr UINT kTickMessage = WM_APP + 0x2D1;
constexpr wchar_t kSinkClassName[] = L"VzScriptTimerSink";

void runTick(const std::shared_ptr<TickState>& state) {
    std::int32_t count = 0;
    HWND sink = nullptr;
    {
        std::lock_guard<std::mutex> guard(tickLock());
        if (state->stopped || state->releasing) {
            return;
        }
        ++state->runningTicks;
        count = state->count;
        sink = state->sink;
    }
    // Synchronous: the delivery runs on the user-interface thread while this thread waits.
    SendMessageW(sink, kTickMessage, reinterpret_cast<WPARAM>(state.get()), static_cast<LPARAM>(count));
    std::lock_guard<std::mutex> guard(tickLock());
    // The count advances whether or not the form still exists.
    ++state->count;
    --state->runningTicks;
    if (!state->periodic) {
        state->fired = true;
    }
}

void CALLBACK onTimerExpired(UINT, UINT, DWORD_PTR key, DWORD_PTR, DWORD_PTR) {
    std::shared_ptr<TickState> state;
    {
        std::lock_guard<std::mutex> guard(tickLock());
        auto it = liveTimers().find(key);
        if (it == liveTimers().end()) {
            return;
        }
        state = it->second;
    }
    runTick(state);
}

// The finest timer resolution the system offers, in milliseconds.
UINT finestTimerResolution() {
    TIMECAPS caps{};
    if (timeGetDevCaps(&caps, sizeof(caps)) == MMSYSERR_NOERROR) {
        return std::min(caps.wPeriodMin, caps.wPeriodMax);
    }
    return 1;
}

} // namespace

// A multimedia timer of one movie. Holds one raised system timer resolution for its life.
class AppTimer final : public ScriptTimer {
public:
    AppTimer(std::int32_t formId, HWND sink)
        : key_(nextTimerKey++), state_(std::make_shared<TickState>()), resolution_(finestTimerResolution()),
          period_(resolution_) {
        state_->formId = formId;
        state_->sink = sink;
        state_->sinkThread = sink ? GetWindowThreadProcessId(sink, nullptr) : 0;
        std::lock_guard<std::mutex> guard(tickLock());
        liveTimers().emplace(key_, state_);
    }

    ~AppTimer() override {
        stop();
        {
            std::lock_guard<std::mutex> guard(tickLock());
            liveTimers().erase(key_);
            state_->releasing = true;
        }
        // A tick that is already running may be waiting for this very thread to take its
        // delivery: keep taking sent messages (the sink then drops it) until it has returned.
        // A tick whose delivery is further down this thread's own stack (the movie released the
        // timer from its handler) cannot return before this does: it is not waited for. Its
        // timer thread holds the shared state and only advances the count afterwards.
        const bool onSinkThread = GetCurrentThreadId() == state_->sinkThread;
        for (;;) {
            {
                std::lock_guard<std::mutex> guard(tickLock());
                const int notOnThisStack =
                    state_->runningTicks - (onSinkThread ? state_->deliveringTicks : 0);
                if (notOnThisStack <= 0) {
                    break;
                }
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_SENDMESSAGE);
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }

    AppTimer(const AppTimer&) = delete;
    AppTimer& operator=(const AppTimer&) = delete;

    bool start(std::int32_t id, std::int32_t delayMs, bool periodic) override {
        {
            std::lock_guard<std::mutex> guard(tickLock());
            state_->id = id;
            state_->periodic = periodic;
            state_->fired = false;
            state_->stopped = false;
        }
        // A negative delay becomes a huge one, which the system refuses like any delay outside
        // its range: the timer then stays stopped and never ticks.
        const UINT handle = timeSetEvent(static_cast<UINT>(delayMs), resolution_, onTimerExpired, key_,
                                         (periodic ? TIME_PERIODIC : TIME_ONESHOT) | TIME_CALLBACK_FUNCTION);
        std::lock_guard<std::mutex> guard(tickLock());
        state_->handle = handle;
        if (handle == 0) {
            state_->stopped = true;
        }
        return handle != 0;
    }

    void stop() override {
        UINT handle = 0;
        {
            std::lock_guard<std::mutex> guard(tickLock());
            state_->stopped = true;
            // A one-shot timer that has ticked ended by itself; its id may already belong to
            // another timer, so it is not killed again.
            if (!(state_->fired && !state_->periodic)) {
                handle = state_->handle;
            }
            state_->handle = 0;
        }
        if (handle != 0) {
            timeKillEvent(handle);
        }
    }

    void tick() override { runTick(state_); }

    bool running() const {
        std::lock_guard<std::mutex> guard(tickLock());
        return !state_->stopped && state_->handle != 0 && !(state_->fired && !state_->periodic);
    }

private:
    const DWORD_PTR key_;
    std::shared_ptr<TickState> state_;
    const UINT resolution_;
    TimerPeriodGuard period_;
};

TimerModule::TimerModule() : RuntimeModule(L"Tolvane", L"1.0.0", L"pelk.Application.Timer") {}

TimerModule::~TimerModule() {
    releaseMethods();
}

TimerModule& TimerModule::instance() {
    static TimerModule module;
    return module;
}

bool TimerModule::registerMethods() {
    using Command = std::wstring (TimerModule::*)(FormInterface&, const Arguments&);
    static const std::pair<const wchar_t*, Command> kCommands[] = {
        {L"start", &TimerModule::start},
        {L"stop", &TimerModule::stop},
        {L"stopAll", &TimerModule::stopAll},
    };
    builtin::addCommands(*this, kCommands);
    // The tick sink is made by the first timer (`start` runs on the user-interface thread, where
    // the sink belongs): a project without timers never creates its window.
    return true;
}

void TimerModule::releaseMethods() {
    RuntimeModule::releaseMethods();
    destroyTimers();
}

void TimerModule::destroyTimers() {
    // Taken out of the table first: a delivery run while a timer is being released may reach
    // this module again.
    std::map<std::int32_t, std::unique_ptr<AppTimer>> timers;
    timers.swap(timers_);
    for (auto& [id, timer] : timers) {
        timer->stop();
    }
    timers.clear();
}

HWND TimerModule::sinkWindow() {
    if (sink_ && IsWindow(sink_.hwnd())) {
        return sink_.hwnd();
    }
    // Made anew when the thread that made the last one has ended (its windows went with it).
    sink_.create(kSinkClassName, [this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        if (message != kTickMessage) {
            return false;
        }
        onTickMessage(wParam, lParam);
        result = 0;
        return true;
    });
    return sink_.hwnd();
}

void TimerModule::onTickMessage(WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<TickState*>(wParam);
    std::int32_t id = 0;
    std::int32_t formId = 0;
    {
        std::lock_guard<std::mutex> guard(tickLock());
        // A timer stopped or released while its tick waited for this thread delivers nothing.
        if (state->stopped || state->releasing) {
            return;
        }
        id = state->id;
        formId = state->formId;
        ++state->deliveringTicks;
    }
    // The state outlives the delivery even when the movie releases the timer meanwhile: the
    // tick's thread holds it until this returns.
    deliverTick(id, formId, static_cast<std::int32_t>(lParam));
    std::lock_guard<std::mutex> guard(tickLock());
    --state->deliveringTicks;
}

bool TimerModule::isRunning(std::int32_t id) const {
    auto it = timers_.find(id);
    return it != timers_.end() && it->second->running();
}

void TimerModule::deliverTick(std::int32_t timerId, std::int32_t formId, std::int32_t count) {
    FormInterface* form = ModuleRegistry::instance().findForm(formId);
    if (!form) {
        return;
    }
    const std::wstring idText = builtin::decimalText(timerId);
    const std::wstring countText = builtin::decimalText(count);
    // The count never holds the handler delimiter, so the call has exactly one argument.
    vz::raiseMovieEvent(*form, L"onAppTimer" + idText, countText, L"@~~@}{~@~@}{~", L"Timer" + idText,
                        L"Application.Timer", {{L"count", countText}});
}

std::wstring TimerModule::start(FormInterface& form, const Arguments& arguments) {
    if (arguments.size() < 3) {
        return {};
    }
    const std::int32_t id = decimalToInt(arguments[0]);
    const std::int32_t delayMs = decimalToInt(arguments[1]);
    const bool periodic = arguments[2] != L"false";
    // A timer still holding this id is stopped and released first, so none keeps ticking out of
    // reach of stop and stopAll.
    std::unique_ptr<AppTimer> previous;
    if (auto it = timers_.find(id); it != timers_.end()) {
        previous = std::move(it->second);
        timers_.erase(it);
    }
    previous.reset();
    auto timer = std::make_unique<AppTimer>(form.getId(), sinkWindow());
    AppTimer& started = *timer;
    timers_[id] = std::move(timer);
    started.start(id, delayMs, periodic);
    return {};
}

std::wstring TimerModule::stop(FormInterface&, const Arguments& arguments) {
    if (arguments.empty()) {
        return {};
    }
    if (auto it = timers_.find(decimalToInt(arguments[0])); it != timers_.end()) {
        it->second->stop();
    }
    return {};
}

std::wstring TimerModule::stopAll(FormInterface&, const Arguments&) {
    for (auto& [id, timer] : timers_) {
        timer->stop();
    }
    return {};
}

} // namespace vz
