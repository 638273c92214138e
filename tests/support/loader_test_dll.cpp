// A small DLL for the from-memory loader's tests: each export exercises one thing the loader must
// set up (exception tables, thread-locals, static constructors, relocated data, imports) or undo
// (a worker thread that the library ends when it is unloaded).
#include <windows.h>

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

int constructed = 0;
struct StaticInit {
    StaticInit() { constructed = 42; }
};
StaticInit staticInit;

thread_local int perThread = 7;

// A pointer in initialised data: only correct after base relocation.
const char* const relocatedText = "relocated";

DWORD attachCount = 0;

// A thread of the library's own that runs until the library is unloaded, as a player's or a
// plug-in's worker does: DLL_PROCESS_DETACH asks it to end and waits for it.
struct Worker {
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    std::thread thread;
};
std::unique_ptr<Worker> worker;

void stopWorker() {
    if (!worker) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(worker->lock);
        worker->stop = true;
    }
    worker->wake.notify_all();
    worker->thread.join();
    worker.reset();
}

} // namespace

extern "C" __declspec(dllexport) int vzTestAdd(int a, int b) {
    return a + b;
}

extern "C" __declspec(dllexport) int vzTestStaticValue() {
    return constructed;
}

// Throws through two frames and catches: needs the unwind tables on x86_64.
extern "C" __declspec(dllexport) int vzTestCatch() {
    try {
        auto thrower = [](int v) -> int {
            if (v > 0) {
                throw std::runtime_error(std::to_string(v));
            }
            return v;
        };
        return thrower(5);
    } catch (const std::runtime_error& e) {
        return std::stoi(e.what()) + 100;
    }
}

// A thread-local seen from this thread and from a new one.
extern "C" __declspec(dllexport) int vzTestThreadLocal() {
    perThread += 1;
    int other = 0;
    std::thread t([&other] {
        perThread += 100;
        other = perThread;
    });
    t.join();
    return perThread * 1000 + other; // 8 * 1000 + 107
}

extern "C" __declspec(dllexport) const char* vzTestRelocated() {
    return relocatedText;
}

extern "C" __declspec(dllexport) DWORD vzTestAttachCount() {
    return attachCount;
}

// An import bound by the loader (kernel32).
extern "C" __declspec(dllexport) DWORD vzTestProcessId() {
    return GetCurrentProcessId();
}

// Starts the worker (once) and returns its thread id.
extern "C" __declspec(dllexport) DWORD vzTestStartWorker() {
    if (!worker) {
        worker = std::make_unique<Worker>();
        std::promise<DWORD> started;
        std::future<DWORD> id = started.get_future();
        Worker* w = worker.get();
        w->thread = std::thread([w, started = std::move(started)]() mutable {
            started.set_value(GetCurrentThreadId());
            std::unique_lock<std::mutex> guard(w->lock);
            w->wake.wait(guard, [w] { return w->stop; });
        });
        return id.get();
    }
    return 0;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        ++attachCount;
#ifdef VZ_FAIL_ATTACH
        return FALSE;
#endif
    } else if (reason == DLL_PROCESS_DETACH) {
        stopWorker();
    }
    return TRUE;
}
