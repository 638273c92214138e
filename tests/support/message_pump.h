// Runs this thread's window messages while a test waits, as a message loop would. The time limit
// only guards against a hang; it is never a speed requirement. Windows.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>

namespace vz::test {

// Dispatches messages until `done` holds or `timeoutMs` has passed; gives `done()`.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Wakes for the next message, or after a few milliseconds to look at `done` again.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return true;
}

// Dispatches messages for `ms` milliseconds.
inline void pumpFor(int ms) {
    pumpUntil([] { return false; }, ms);
}

} // namespace vz::test
