// A small DLL for the from-memory loader's tests: each export exercises one thing the loader must
// set up (exception tables, thread-locals, static constructors, relocated data, imports).
#include <windows.h>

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

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        ++attachCount;
#ifdef VZ_FAIL_ATTACH
        return FALSE;
#endif
    }
    return TRUE;
}
