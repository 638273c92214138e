// Benchmark of script timers: a 10 ms periodic timer started through pelk.Application.Timer for
// two seconds, the intervals between its deliveries in the movie (here a recording form) against
// a loop that sleeps 10 ms, measured in the same run. Reports both distributions and the ratios;
// asserts nothing.
#include "fake_host.h"

#include "modules/builtin/timer_module.h"
#include "modules/module_registry.h"

#include <windows.h>

#include "tests/support/test_form_directory.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double nowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

struct Summary {
    std::size_t samples = 0;
    double median = 0;
    double p99 = 0;
    double mean = 0;
};

Summary summarise(const std::vector<double>& stamps) {
    std::vector<double> intervals;
    for (std::size_t i = 1; i < stamps.size(); ++i) {
        intervals.push_back(stamps[i] - stamps[i - 1]);
    }
    Summary s;
    s.samples = intervals.size();
    if (intervals.empty()) {
        return s;
    }
    double total = 0;
    for (double v : intervals) {
        total += v;
    }
    s.mean = total / static_cast<double>(intervals.size());
    std::sort(intervals.begin(), intervals.end());
    s.median = intervals[intervals.size() / 2];
    s.p99 = intervals[std::min(intervals.size() - 1, intervals.size() * 99 / 100)];
    return s;
}

void print(const char* label, const Summary& s) {
    std::printf("%-28s samples %4zu  median %7.3f ms  p99 %7.3f ms  mean %7.3f ms\n", label, s.samples,
                s.median, s.p99, s.mean);
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    const int periodMs = 10;

    // Baseline: a loop that sleeps the period on this machine, now.
    std::vector<double> sleeps;
    const double sleepEnd = nowMs() + seconds * 1000.0;
    while (nowMs() < sleepEnd) {
        sleeps.push_back(nowMs());
        Sleep(periodMs);
    }

    // The script timer, delivered through this thread's messages like in the runtime.
    vz::TimerModule& timers = vz::TimerModule::instance();
    timers.registerMethods();
    vz::ModuleRegistry::instance().addModule(timers.name, &timers);
    vz::test::FakeForm form(0, L"main");
    vz::test::testForms(vz::ModuleRegistry::instance()).add(0, &form);
    std::vector<double> ticks;
    // Each tick's handler call is stamped when the runtime hands it to the movie.
    form.onCall = [&ticks](const vz::test::Call& call) {
        if (call.arguments.size() == 2 && call.arguments[0] == L"onAppTimer1") {
            ticks.push_back(nowMs());
        }
    };
    vz::ModuleRegistry::instance().dispatch(
        L"pelk.Application.Timer.start", L"0",
        vz::test::encodeArguments({L"1", std::to_wstring(periodMs), L"true"}));
    const double timerEnd = nowMs() + seconds * 1000.0;
    while (nowMs() < timerEnd) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }
    vz::ModuleRegistry::instance().dispatch(L"pelk.Application.Timer.stopAll", L"0", L"");
    timers.releaseMethods();

    const Summary baseline = summarise(sleeps);
    const Summary timer = summarise(ticks);
    std::printf("script timer, %d ms period, %d s\n", periodMs, seconds);
    print("Sleep(10) loop (baseline)", baseline);
    print("pelk.Application.Timer", timer);
    if (baseline.median > 0 && baseline.p99 > 0) {
        std::printf("ratio timer/baseline: median %.3f  p99 %.3f\n", timer.median / baseline.median,
                    timer.p99 / baseline.p99);
    }
    return timer.samples > 0 ? 0 : 1;
}
