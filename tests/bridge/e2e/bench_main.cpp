// Benchmark: a script call end to end through the runtime and the player (the movie's call
// notification, the bridge, the answer through SetReturnValue), in calls per second, against a
// bare SendMessage round trip between two windows of one thread measured in the same run.
// Reports only; it asserts nothing about speed. scripts/bench.sh runs it.
#include "tests/support/runtime_process.h"

#include <windows.h>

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
    const int n = 200000;
    const auto start = std::chrono::steady_clock::now();
    LRESULT sum = 0;
    for (int i = 0; i < n; ++i) {
        sum += SendMessageW(target, WM_APP, static_cast<WPARAM>(i), 0);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    DestroyWindow(target);
    return sum > 0 ? n / seconds : 0;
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
    std::printf("script call through the player: %d calls, %.0f calls per second\n", calls, callRate);
    std::printf("bare SendMessage round trip:    %.0f per second\n", sendRate);
    if (callRate > 0) {
        std::printf("ratio (call time / SendMessage time): %.1f\n", sendRate / callRate);
    }
    return callRate > 0 ? 0 : 1;
}
