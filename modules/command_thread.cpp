#include "modules/command_thread.h"

#include "modules/module_registry.h"
#include "platform/trace.h"

namespace vz {

bool CommandThread::start(ModuleRegistry& registry) {
    if (thread_) {
        return false;
    }
    registry_ = &registry;
    // Manual reset, not signalled, unnamed: private to this process.
    quitEvent_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!quitEvent_) {
        VZ_TRACE_LAST_ERROR(L"command thread: create the quit event");
        return false;
    }
    thread_.reset(CreateThread(nullptr, 0, &CommandThread::run, this, 0, &threadId_));
    if (!thread_) {
        VZ_TRACE_LAST_ERROR(L"command thread: create the thread");
        quitEvent_.reset();
        return false;
    }
    return true;
}

bool CommandThread::stop(DWORD timeoutMs) {
    bool endedByItself = true;
    if (quitEvent_) {
        SetEvent(quitEvent_.get());
    }
    if (thread_) {
        if (WaitForSingleObject(thread_.get(), timeoutMs) != WAIT_OBJECT_0) {
            // A tick that never returns: the thread goes, whatever it held with it.
            DWORD exitCode = 0;
            if (GetExitCodeThread(thread_.get(), &exitCode)) {
                TerminateThread(thread_.get(), exitCode);
                WaitForSingleObject(thread_.get(), timeoutMs);
            }
            endedByItself = false;
        }
        thread_.reset();
        threadId_ = 0;
    }
    quitEvent_.reset();
    return endedByItself;
}

DWORD WINAPI CommandThread::run(void* parameter) {
    auto* self = static_cast<CommandThread*>(parameter);
    const HANDLE quit = self->quitEvent_.get();
    while (WaitForSingleObject(quit, 0) != WAIT_OBJECT_0) {
        self->registry_->tickModules();
        // The wait is the period's sleep; a signal during it ends the thread at once.
        if (WaitForSingleObject(quit, kPeriodMs) == WAIT_OBJECT_0) {
            break;
        }
    }
    return 0;
}

} // namespace vz
