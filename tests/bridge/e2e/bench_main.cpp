// Benchmark: a script call end to end through the runtime and the player (the movie's call
// notification, the bridge, the answer through SetReturnValue), against a bare SendMessage round
// trip between two windows of one thread measured in the same run. This program takes the
// baseline and the transcript-on measure: calls per second between the first and last of 300
// calls, from the times the player writes in its transcript (so the transcript's own file writes
// are counted). tests/bridge/e2e/bench.py runs it and adds the transcript-off measure, which
// needs the CPU time of whole processes (under Wine only the Linux side can read it).
// Reports only; it asserts nothing about speed. scripts/bench.sh runs it.
#include "tests/support/runtime_process.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

LRESULT CALLBACK echoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) {
        return static_cast<LRESULT>(wParam + 1);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Round trips per second of SendMessage to a window of the same thread.
double bareSendMessageRate() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = echoProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VzBridgeBenchEcho";
    RegisterClassW(&wc);
    HWND target =
        CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    // Timed in this thread's CPU time, like the calls: the machine may be shared.
    auto threadCpuSeconds = [] {
        FILETIME created, exited, kernel, user;
        GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
        auto s = [](const FILETIME& t) {
            return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
                   1e7;
        };
        return s(kernel) + s(user);
    };
    const int n = 400000;
    const double start = threadCpuSeconds();
    LRESULT sum = 0;
    for (int i = 0; i < n; ++i) {
        sum += SendMessageW(target, WM_APP, static_cast<WPARAM>(i), 0);
    }
    const double seconds = threadCpuSeconds() - start;
    DestroyWindow(target);
    return sum > 0 && seconds > 0 ? n / seconds : 0;
}

// Calls per second between the first and the last getGlobalVar call of the transcript ("t" in ms).
double scriptCallRate(const vz::test::Transcript& transcript, int& calls) {
    std::vector<double> times;
    for (const vz::test::TranscriptLine& line : transcript.calls("pelk.Application.getGlobalVar")) {
        if (const auto t = line.number("t")) {
            times.push_back(*t);
        }
    }
    calls = static_cast<int>(times.size());
    if (times.size() < 2 || times.back() <= times.front()) {
        return 0;
    }
    return (times.size() - 1) / ((times.back() - times.front()) / 1000.0);
}

} // namespace

int main() {
    const auto app = vz::test::packedApp(L"bridge_bench");
    if (app.empty()) {
        std::printf("VZ_PACKED_APP_bridge_bench names the packed benchmark project\n");
        return 2;
    }
    vz::test::RuntimeProcess process(app);
    if (!process.started()) {
        std::printf("cannot start the benchmark project (%lu)\n", process.startError());
        return 2;
    }
    process.waitForExit(120000);
    process.terminate();

    int calls = 0;
    const double callRate = scriptCallRate(process.transcript(), calls);
    const double sendRate = bareSendMessageRate();
    std::printf("script call through the player, transcript on: %d calls, %.0f calls per second\n", calls,
                callRate);
    std::printf("bare SendMessage round trip:    %.0f per second (%.3f us)\n", sendRate,
                sendRate > 0 ? 1e6 / sendRate : 0.0);
    if (callRate > 0) {
        std::printf("transcript on: ratio (call time / SendMessage time): %.1f\n", sendRate / callRate);
    }
    return callRate > 0 && sendRate > 0 ? 0 : 1;
}
