// Benchmark: the scripted call round trip (the movie calls its container, the player window
// sends WM_NOTIFY 5114 to the form, the form answers through SetReturnValue, the answer is back
// in the movie) against a bare SendMessage round trip between two windows of one thread,
// measured in the same run. Prints calls per second of each and their ratio.
//   scripts/bench.sh (or the program under scripts/wine-run with a number of calls)
#include "player_fixture.h"
#include "tests/support/send_message_baseline.h"

#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using vz::ActiveXPlayerHost;

double seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Calls per second of scripted calls answered by the form, timed from the first request to the
// last (movie loading and the frame timer's start are outside the measurement).
double scriptedRoundTrips(ActiveXPlayerHost& host, int calls) {
    vz::test::TestForm form(0, 0, 200, 150);
    form.host = &host;
    HWND player = host.createWindowedPlayer(form.window, RECT{0, 0, 200, 150});
    if (!player) {
        return 0.0;
    }
    LARGE_INTEGER first{}, last{};
    int seen = 0;
    form.answerFor = [&](const std::wstring&) -> std::optional<std::wstring> {
        QueryPerformanceCounter(seen == 0 ? &first : &last);
        ++seen;
        return std::wstring(L"<string>ok</string>");
    };
    vz::test::MovieRecipe recipe = vz::test::hostMovie();
    for (int i = 0; i < calls + 1; ++i) {
        recipe.script += "call bench\n";
    }
    recipe.script += "set done yes\n";
    const auto movie = vz::test::makeMovie(recipe);
    if (!host.putMovieFromMemory(player, movie.data(), movie.size()) ||
        !vz::test::pumpUntil([&] { return host.getVariable(player, L"done") == L"yes"; }, 60000) ||
        seen != calls + 1 || !form.answered) {
        return 0.0;
    }
    DestroyWindow(player);
    // `calls` round trips lie between the first request and the last.
    return calls / seconds(first, last);
}

} // namespace

int main(int argc, char** argv) {
    const int calls = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    OleInitialize(nullptr);
    int status = 0;
    {
        auto host = vz::test::loadHostFromResource();
        if (!host) {
            std::fprintf(stderr, "player control (BIN 135) did not load\n");
            return 1;
        }
        double bare = 0;
        double scripted = 0;
        // Best of three runs of each, interleaved, so both see the same machine load.
        for (int run = 0; run < 3; ++run) {
            bare = std::max(bare, vz::test::bareSendMessageRate(calls * 10));
            scripted = std::max(scripted, scriptedRoundTrips(*host, calls));
        }
        if (bare <= 0 || scripted <= 0) {
            std::fprintf(stderr, "a measurement failed (bare %.0f, scripted %.0f)\n", bare, scripted);
            status = 1;
        } else {
            std::printf("bare SendMessage round trip:   %12.0f calls/s\n", bare);
            std::printf("scripted call round trip:      %12.0f calls/s\n", scripted);
            std::printf("ratio (bare / scripted):       %12.1f\n", bare / scripted);
        }
    }
    OleUninitialize();
    return status;
}
