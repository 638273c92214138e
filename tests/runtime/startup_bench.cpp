// Start-up benchmark: time from process start to the movie's first frame (as the player's
// transcript marks it) for a project of one small movie and for one with a 64 MiB movie, against
// a bare Win32 program that creates one window and exits when it is shown, started the same way
// in the same run. Prints medians and the two ratios. Run under Wine:
//   scripts/wine-run <tree>/tests/runtime/runtime_startup_bench.exe [runs]
#include "process_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace vz::test;

namespace {

double nowMs() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

fs::path sibling(const wchar_t* name) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return fs::path(self).parent_path() / name;
}

bool transcriptHasFirstFrame(const fs::path& transcript) {
    const Bytes bytes = readAll(transcript);
    const std::string text(bytes.begin(), bytes.end());
    return text.find("\"ev\":\"frame\",\"frame\":1") != std::string::npos;
}

// Milliseconds to the first frame of the packed runtime at `exe`, then closes it.
double timeRuntime(const fs::path& exe, const fs::path& transcript) {
    std::error_code ignored;
    fs::remove(transcript, ignored);
    const double start = nowMs();
    RuntimeProcess process(exe, exe.parent_path());
    double elapsed = -1;
    while (process.running() && nowMs() - start < 120000) {
        if (transcriptHasFirstFrame(transcript)) {
            elapsed = nowMs() - start;
            break;
        }
        Sleep(2);
    }
    for (HWND w : windowsOf(process.id(), L"PELKLOAM3WINDOW", true)) {
        PostMessageW(w, WM_CLOSE, 0, 0);
    }
    process.waitForExit(30000);
    return elapsed;
}

double timeBare(const fs::path& exe) {
    const double start = nowMs();
    RuntimeProcess process(exe, exe.parent_path());
    process.waitForExit(60000);
    return nowMs() - start;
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
    const fs::path transcript = root / L"transcript.jsonl";
    SetEnvironmentVariableW(L"VZ_PLAYER_TRANSCRIPT", transcript.wstring().c_str());

    const Bytes runtime = readAll(runtimeExecutable());
    auto pack = [&](const std::wstring& name, const Bytes& movie) {
        vz::container::ProjectSettings settings = project();
        settings.forms[0].movie = vz::container::scrambleMovie(movie);
        fs::create_directories(root / name);
        const fs::path exe = root / name / (name + L".exe");
        writeAll(exe, withContainer(runtime, settings));
        return exe;
    };
    const fs::path small = pack(L"small", minimalSwf(9));
    // 64 MiB of payload in a binary data tag the movie carries but never uses.
    Bytes big = minimalSwf(9, "trace big\n" + std::string(64u << 20, 'x'));
    const fs::path large = pack(L"large", big);
    big.clear();
    const fs::path bare = sibling(L"runtime_bare_window.exe");

    std::vector<double> bareTimes, smallTimes, largeTimes;
    for (int i = 0; i < runs; ++i) {
        bareTimes.push_back(timeBare(bare));
        smallTimes.push_back(timeRuntime(small, transcript));
        largeTimes.push_back(timeRuntime(large, transcript));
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
