// Whole-process start-up benchmark. Each run starts, one after the other:
// - a bare window program (creates one window and exits when it is shown);
// - the same program initialising OLE and loading the system libraries the runtime imports (the
//   baseline the runtime is compared with);
// - the shipped runtime with a small project whose movie quits at its first frame;
// - the shipped runtime with the same project carrying 64 MiB more (a binary data tag the movie
//   never uses).
// For each process it reads, after the process ended, its CPU time (user + kernel) and its peak
// working set, and measures the wall time from CreateProcess to its end. The player's transcript
// is off. Prints medians, the ratios against the OLE baseline, and the 64 MiB project's extra cost
// as MB/s; asserts nothing about speed.
//   scripts/bench.sh, or: app_startup_bench.exe [runs] under scripts/wine-run
#include "tests/support/runtime_process.h"
#include "tests/support/test_project.h"

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vz::test;

namespace {

struct Sample {
    double wallMs = -1;
    double cpuMs = -1;
    double peakMiB = -1;
};

fs::path sibling(const wchar_t* name) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return fs::path(self).parent_path() / name;
}

fs::path shippedRuntime() {
    std::wstring path = L"Z:";
    for (const char c : std::string(VZ_SHIPPED_RUNTIME_EXE)) {
        path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    }
    return fs::path(path);
}

double milliseconds(const FILETIME& time) {
    const ULONGLONG ticks = (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return static_cast<double>(ticks) / 10000.0;
}

// Starts the program, waits for its end (closing its forms if it is still up after a minute) and
// reads its counters. A sample with wallMs < 0 means the program did not end by itself.
Sample measure(const fs::path& exe, const std::wstring& arguments = {}) {
    RuntimeProcess::Options options;
    options.arguments = arguments;
    options.transcript = false;
    RuntimeProcess process(exe, options);
    Sample sample;
    if (!process.started()) {
        return sample;
    }
    const bool ended = process.waitForExit(60000).has_value();
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - process.startedAt())
            .count();
    if (!ended) {
        process.closeForms();
        process.waitForExit(30000);
        return sample;
    }
    sample.wallMs = wall;
    FILETIME created, exited, kernel, user;
    if (GetProcessTimes(process.handle(), &created, &exited, &kernel, &user)) {
        sample.cpuMs = milliseconds(kernel) + milliseconds(user);
    }
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (GetProcessMemoryInfo(process.handle(), &counters, sizeof(counters))) {
        sample.peakMiB = static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
    }
    return sample;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

struct Series {
    const char* name;
    std::vector<Sample> samples;
    double wall() const { return pick(&Sample::wallMs); }
    double cpu() const { return pick(&Sample::cpuMs); }
    double peak() const { return pick(&Sample::peakMiB); }
    double pick(double Sample::*field) const {
        std::vector<double> values;
        for (const Sample& s : samples) {
            values.push_back(s.*field);
        }
        return median(values);
    }
};

double ratio(double a, double b) {
    return a >= 0 && b > 0 ? a / b : -1;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path root = systemTempPath() / (L"vzbench" + std::to_wstring(GetCurrentProcessId()));
    fs::create_directories(root);

    const Bytes runtime = vz::readWholeFile(shippedRuntime()).value_or(Bytes());
    if (runtime.empty()) {
        std::printf("cannot read the shipped runtime\n");
        return 2;
    }
    // The movie quits at its first frame: the process then ends by itself.
    const std::string quitScript = "pelk pelk.flash9ready 000000\nquit 0\n";
    constexpr std::size_t kLargePayload = std::size_t{64} << 20;
    std::size_t smallSize = 0, largeSize = 0;
    auto pack = [&](const std::wstring& name, const Bytes& movie, std::size_t& size) {
        vz::container::ProjectSettings settings = testProject();
        settings.forms[0].movie = vz::container::scrambleMovie(movie);
        fs::create_directories(root / name);
        const fs::path exe = root / name / (name + L".exe");
        const Bytes packed = withContainer(runtime, settings);
        size = packed.size();
        vz::writeWholeFile(exe, packed);
        return exe;
    };
    const fs::path small = pack(L"small", projectMovie(9, quitScript), smallSize);
    fs::path large;
    {
        // The payload rides in a script line after the quit: the movie carries it and the player
        // reads it with the movie.
        Bytes big = projectMovie(9, quitScript + "trace " + std::string(kLargePayload, 'x') + "\n");
        large = pack(L"large", big, largeSize);
    }
    const fs::path bare = sibling(L"app_bare_window.exe");

    Series plain{"bare window program", {}},
        ole{"bare window program with OLE and the runtime's libraries", {}};
    Series smallRuns{"runtime, small project", {}}, largeRuns{"runtime, project of 64 MiB more", {}};
    for (int i = 0; i < runs; ++i) {
        plain.samples.push_back(measure(bare));
        ole.samples.push_back(measure(bare, L"ole"));
        smallRuns.samples.push_back(measure(small));
        largeRuns.samples.push_back(measure(large));
    }

    std::printf("start-up, whole process, median of %d runs (shipped runtime, transcript off)\n", runs);
    std::printf("  %-58s %9s %9s %10s\n", "", "wall ms", "CPU ms", "peak MiB");
    for (const Series* s : {&plain, &ole, &smallRuns, &largeRuns}) {
        std::printf("  %-58s %9.1f %9.1f %10.1f\n", s->name, s->wall(), s->cpu(), s->peak());
    }
    const double projectMiB = static_cast<double>(smallSize - runtime.size()) / (1024.0 * 1024.0);
    std::printf(
        "small project: CPU time ratio %.2f (target <= 1.3), wall time ratio %.2f against the OLE baseline\n",
        ratio(smallRuns.cpu(), ole.cpu()), ratio(smallRuns.wall(), ole.wall()));
    std::printf("small project: peak working set ratio %.2f against the OLE baseline; "
                "(peak - project size) / baseline ratio %.2f (target <= 1.5)\n",
                ratio(smallRuns.peak(), ole.peak()), ratio(smallRuns.peak() - projectMiB, ole.peak()));
    const double extraMiB = static_cast<double>(largeSize - smallSize) / (1024.0 * 1024.0);
    const double extraCpu = largeRuns.cpu() - smallRuns.cpu();
    const double extraWall = largeRuns.wall() - smallRuns.wall();
    std::printf("64 MiB project: %.1f MiB more, CPU %+.1f ms (%.0f MB/s), wall %+.1f ms (%.0f MB/s), "
                "peak %+.1f MiB (%.2f x the extra size)\n",
                extraMiB, extraCpu, extraCpu > 0 ? extraMiB * 1048.576 / extraCpu : 0.0, extraWall,
                extraWall > 0 ? extraMiB * 1048.576 / extraWall : 0.0, largeRuns.peak() - smallRuns.peak(),
                ratio(largeRuns.peak() - smallRuns.peak(), extraMiB));
    std::error_code ignored;
    fs::remove_all(root, ignored);
    const bool complete = smallRuns.wall() >= 0 && largeRuns.wall() >= 0;
    return complete ? 0 : 1;
}
