// Benchmark: one FormResize delivery (the handler call and the structured event) to a movie
// played by the player control, on the bridge route (two SetVariable calls) and on the direct
// route (a CallFunction and a SetVariable), against a bare SendMessage round trip between two
// windows of one thread, measured in the same run. Events are raised inside window messages, so
// this is paid on every move and resize. Prints deliveries per second and the ratios.
//   scripts/bench.sh (or the program under scripts/wine-run with a number of deliveries)
#include "app/runtime_app.h"
#include "forms/form.h"
#include "playerhost/activex_player_host.h"
#include "tests/support/fake_player_host.h"
#include "tests/support/fake_swf.h"
#include "tests/support/message_pump.h"
#include "tests/support/pe_resources.h"
#include "tests/support/send_message_baseline.h"
#include "tests/support/test_form_settings.h"

#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

double seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Deliveries per second of FormResize to the form's movie on its current route.
double resizeDeliveries(vz::Form& form, int count) {
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    for (int i = 0; i < count; ++i) {
        form.raiseFormResize();
    }
    QueryPerformanceCounter(&end);
    return count / seconds(start, end);
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    OleInitialize(nullptr);
    int status = 0;
    {
        const auto bytes = vz::test::resourceCopy(135);
        std::unique_ptr<vz::ActiveXPlayerHost> host =
            bytes.empty() ? nullptr : vz::ActiveXPlayerHost::load(bytes.data(), bytes.size());
        if (!host) {
            std::fprintf(stderr, "player control (BIN 135) did not load\n");
            return 1;
        }
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        vz::registerFormWindowClass(instance);
        vz::test::FakeServices services;
        vz::Form form(0, nullptr, instance, nullptr, *host, services);
        vz::test::MovieRecipe recipe;
        // The direct route's handler calls need the callback the movie registers.
        recipe.script = "function PELKAS3EVENTCALLBACK <string></string>\n";
        vz::FormSettings settings = vz::test::formSettings(40, 40, 200, 150);
        settings.name = L"bench";
        settings.movie = vz::bytesInMemory(vz::test::makeMovie(recipe));
        const std::filesystem::path temp = std::filesystem::temp_directory_path() / "vz_event_bench";
        std::filesystem::create_directories(temp);
        if (!form.createFromSettings(instance, settings, temp.wstring())) {
            std::fprintf(stderr, "the form was not created\n");
            return 1;
        }
        // The script registers its callback on the first frame.
        vz::test::pumpFor(500);
        double bare = 0;
        double bridge = 0;
        double direct = 0;
        // Best of three runs of each, interleaved, so all see the same machine load.
        for (int run = 0; run < 3; ++run) {
            bare = std::max(bare, vz::test::bareSendMessageRate(count * 10));
            form.flash9Ready = false;
            bridge = std::max(bridge, resizeDeliveries(form, count));
            form.flash9Ready = true;
            direct = std::max(direct, resizeDeliveries(form, count));
        }
        if (bare <= 0 || bridge <= 0 || direct <= 0) {
            std::fprintf(stderr, "a measurement failed\n");
            status = 1;
        } else {
            std::printf("bare SendMessage round trip:      %12.0f /s\n", bare);
            std::printf("FormResize delivery, bridge route: %12.0f /s (ratio bare/event %.1f)\n", bridge,
                        bare / bridge);
            std::printf("FormResize delivery, direct route: %12.0f /s (ratio bare/event %.1f)\n", direct,
                        bare / direct);
        }
        std::error_code ignored;
        std::filesystem::remove_all(temp, ignored);
    }
    OleUninitialize();
    return status;
}
