// Benchmark: a script call end to end through the runtime and the player (the movie's call
// notification, the bridge, the answer through SetReturnValue), against a bare SendMessage round
// trip between two windows of one thread measured in the same run. This program takes the
// baseline and the transcript-on measure: calls per second between the first and last of 300
// calls, from the times the player writes in its transcript (so the transcript's own file writes
// are counted). tests/bridge/e2e/bench.py runs it and adds the transcript-off measure, which
// needs the CPU time of whole processes (under Wine only the Linux side can read it).
// Reports only; it asserts nothing about speed. scripts/bench.sh runs it.
#include "tests/support/runtime_process.h"
#include "tests/support/send_message_baseline.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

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
    // Timed in this thread's CPU time, like the transcript-off calls: the machine may be shared.
    const double sendRate = vz::test::bareSendMessageRate(400000, vz::test::BaselineClock::ThreadCpu);
    std::printf("script call through the player, transcript on: %d calls, %.0f calls per second\n", calls,
                callRate);
    std::printf("bare SendMessage round trip:    %.0f per second (%.3f us)\n", sendRate,
                sendRate > 0 ? 1e6 / sendRate : 0.0);
    if (callRate > 0) {
        std::printf("transcript on: ratio (call time / SendMessage time): %.1f\n", sendRate / callRate);
    }
    return callRate > 0 && sendRate > 0 ? 0 : 1;
}
