// Start-up benchmark: time from process start to the movie's first frame (as the player's
// transcript marks it) for a project of one small movie and for one with a 64 MiB movie, against
// a bare Win32 program that creates one window and exits when it is shown, started the same way
// in the same run. Prints medians and the two ratios; asserts nothing about speed.
//   scripts/bench.sh, or: app_startup_bench.exe [runs] under scripts/wine-run
#include "tests/support/runtime_process.h"
#include "tests/support/test_project.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vz::test;

namespace {

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

fs::path sibling(const wchar_t* name) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return fs::path(self).parent_path() / name;
}

// The first frame's line is in the transcript (a plain search: polled every 2 ms, it must cost
// little next to what it measures).
bool firstFrameShown(const RuntimeProcess& process) {
    const auto text = vz::readWholeFile(process.transcriptPath());
    static const std::string line = "{\"ev\":\"frame\",\"frame\":1,";
    return text && std::search(text->begin(), text->end(), line.begin(), line.end()) != text->end();
}

// Milliseconds to the first frame of the packed runtime at `exe` (-1 when it never came), then
// closes it.
double timeRuntime(const fs::path& exe) {
    RuntimeProcess process(exe);
    double elapsed = -1;
    while (process.running() && millisecondsSince(process.startedAt()) < 120000) {
        if (firstFrameShown(process)) {
            elapsed = millisecondsSince(process.startedAt());
            break;
        }
        Sleep(2);
    }
    process.closeForms();
    process.waitForExit(30000);
    return elapsed;
}

double timeBare(const fs::path& exe) {
    RuntimeProcess process(exe);
    process.waitForExit(60000);
    return millisecondsSince(process.startedAt());
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path root = systemTempPath() / (L"vzbench" + std::to_wstring(GetCurrentProcessId()));
    fs::create_directories(root);

    const Bytes runtime = runtimeBytes();
    auto pack = [&](const std::wstring& name, const Bytes& movie) {
        vz::container::ProjectSettings settings = testProject();
        settings.forms[0].movie = vz::container::scrambleMovie(movie);
        fs::create_directories(root / name);
        const fs::path exe = root / name / (name + L".exe");
        vz::writeWholeFile(exe, withContainer(runtime, settings));
        return exe;
    };
    const fs::path small = pack(L"small", projectMovie(9));
    // 64 MiB of payload in a binary data tag the movie carries but never uses.
    Bytes big = projectMovie(9, "trace big\n" + std::string(64u << 20, 'x'));
    const fs::path large = pack(L"large", big);
    big.clear();
    const fs::path bare = sibling(L"app_bare_window.exe");

    std::vector<double> bareTimes, smallTimes, largeTimes;
    for (int i = 0; i < runs; ++i) {
        bareTimes.push_back(timeBare(bare));
        smallTimes.push_back(timeRuntime(small));
        largeTimes.push_back(timeRuntime(large));
    }
    const double b = median(bareTimes), s = median(smallTimes), l = median(largeTimes);
    std::printf("start-up, median of %d runs:\n", runs);
    std::printf("  bare window program        %9.1f ms\n", b);
    std::printf("  small project, first frame %9.1f ms  ratio %.2f\n", s, b > 0 ? s / b : 0.0);
    std::printf("  64 MiB movie, first frame  %9.1f ms  ratio %.2f\n", l, b > 0 ? l / b : 0.0);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return (s < 0 || l < 0) ? 1 : 0;
}
