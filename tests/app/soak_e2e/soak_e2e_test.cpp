// Memory over many cycles of everything that creates or frees something, through the packed
// runtime: the soak's movie starts and stops timers, builds and removes its menu bar with hundreds
// of items, shows and removes the tray icon and its items, adds and removes context items, sets
// titles, and creates and closes forms, pausing between phases. The driver reads the process's
// resident memory at each pause. Under Wine the process counters answer 0, so the memory is read
// from the Linux side (/proc, which Wine shows as Z:\proc) of the process whose command line
// names the program; on Windows it is the working set.
//
// The default run reads the first pauses (a warm-up phase, then two measured ones);
// scripts/soak.sh runs the long soak, which reads every pause of a thousand cycles.
#include "tests/support/runtime_process.h"

#include <gtest/gtest.h>
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace vz::test {
namespace {

constexpr wchar_t kProgram[] = L"app_soak.exe";
// The pauses the script makes: the short phases first (a warm-up and two measured), then the long
// ones (the numbers agree with tests/app/CMakeLists.txt).
constexpr int kShortPauses = 3;
constexpr int kLongPauses = 3 + 20;

std::string readWholeFile(const std::wstring& path) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    if (!file || file.get() == INVALID_HANDLE_VALUE) {
        (void)file.release();
        return {};
    }
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    // Files of /proc report no size: read until the end.
    while (ReadFile(file.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) {
        text.append(buffer, got);
    }
    return text;
}

// The resident memory in KiB of the Linux process whose command line names `program` (the
// largest, should several), or nothing when /proc cannot be read.
std::optional<std::uint64_t> linuxResidentKib(const std::wstring& program) {
    const std::string name(program.begin(), program.end());
    WIN32_FIND_DATAW entry{};
    HANDLE find = FindFirstFileW(L"Z:\\proc\\*", &entry);
    if (find == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::optional<std::uint64_t> largest;
    do {
        const std::wstring pid = entry.cFileName;
        if (pid.empty() || pid.find_first_not_of(L"0123456789") != std::wstring::npos) {
            continue;
        }
        std::string commandLine = readWholeFile(L"Z:\\proc\\" + pid + L"\\cmdline");
        std::replace(commandLine.begin(), commandLine.end(), '\0', ' ');
        if (commandLine.find(name) == std::string::npos) {
            continue;
        }
        const std::string status = readWholeFile(L"Z:\\proc\\" + pid + L"\\status");
        const std::size_t at = status.find("VmRSS:");
        if (at == std::string::npos) {
            continue;
        }
        const std::uint64_t kib = std::strtoull(status.c_str() + at + 6, nullptr, 10);
        largest = std::max(largest.value_or(0), kib);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return largest;
}

// The process's memory in KiB now: from /proc under Wine, else its working set.
std::optional<std::uint64_t> residentKib(const RuntimeProcess& process) {
    if (auto kib = linuxResidentKib(kProgram)) {
        return kib;
    }
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (GetProcessMemoryInfo(process.handle(), &counters, sizeof(counters)) && counters.WorkingSetSize > 0) {
        return counters.WorkingSetSize / 1024;
    }
    return std::nullopt;
}

class SoakRun {
public:
    SoakRun() : process_(packedApp(L"app_soak"), quiet()) {}

    // Starts the run and finds its main form; false (with the reason) when either fails.
    ::testing::AssertionResult start() {
        if (!process_.started()) {
            return ::testing::AssertionFailure() << "the runtime did not start: " << process_.startError();
        }
        main_ = process_.waitForWindow(kFormWindowClassName, true, 30000, [](HWND w) {
            return windowText(w).rfind(L"soak ", 0) == 0 && windowText(w).rfind(L"soak child", 0) != 0;
        });
        if (!main_) {
            return ::testing::AssertionFailure() << "no main form";
        }
        return ::testing::AssertionSuccess();
    }

    // The memory at the script's pause `n`, once the pause has settled: the least of a few
    // readings (a reading can catch the heap in the middle of a change); nothing when the pause
    // never came.
    std::optional<std::uint64_t> memoryAtPause(int n) {
        const std::wstring caption = L"soak pause " + std::to_wstring(n);
        const ULONGLONG end = GetTickCount64() + 240000;
        while (windowText(main_) != caption) {
            if (GetTickCount64() > end || !process_.running()) {
                return std::nullopt;
            }
            Sleep(20);
        }
        Sleep(800);
        std::optional<std::uint64_t> least;
        for (int i = 0; i < 5; ++i) {
            if (const auto kib = residentKib(process_)) {
                least = std::min(least.value_or(*kib), *kib);
            }
            Sleep(200);
        }
        if (least) {
            std::printf("pause %d: %llu KiB\n", n, static_cast<unsigned long long>(*least));
        }
        return least;
    }

    // Ends the run as a user would; its exit code.
    std::optional<DWORD> close() {
        PostMessageW(main_, WM_CLOSE, 0, 0);
        return process_.waitForExit(30000);
    }

private:
    static RuntimeProcess::Options quiet() {
        RuntimeProcess::Options options;
        // The transcript would only grow a file with every call.
        options.transcript = false;
        return options;
    }

    RuntimeProcess process_;
    HWND main_ = nullptr;
};

// Catches anything that the soak's calls create and never free: before the mends a closed form
// kept its window, its fade thread and its object (about a megabyte a form), and removed menus
// and items kept their records. Two measured phases after a warm-up must leave the memory where
// the warm-up left it; before the mends they grew it by more than 20 MiB.
TEST(SoakEndToEnd, TheMemoryStaysFlatOverTheMeasuredPhases) {
    SoakRun run;
    ASSERT_TRUE(run.start());
    std::vector<std::uint64_t> kib;
    for (int pause = 1; pause <= kShortPauses; ++pause) {
        const auto reading = run.memoryAtPause(pause);
        ASSERT_TRUE(reading.has_value()) << "pause " << pause << " came and its memory could be read";
        kib.push_back(*reading);
    }
    const auto code = run.close();
    ASSERT_TRUE(code.has_value()) << "the run ended when its main form was closed";
    EXPECT_EQ(*code, 0u);
    // What the heap settles into after the warm-up is a few hundred KiB either way.
    EXPECT_LT(kib.back(), kib.front() + 1536)
        << kib.front() << " KiB after the warm-up, then " << kib[1] << " and " << kib.back() << " KiB";
}

// The long soak (scripts/soak.sh): a thousand cycles in twenty phases of fifty after the short
// ones. The long phases keep more forms open at once than the short ones, so the heap settles a
// little higher in the first of them; from there on it must stay flat. Before the mends the
// records of removed menus and items alone grew it by about half a megabyte a phase.
TEST(SoakEndToEnd, DISABLED_TheMemoryStaysFlatOverAThousandCycles) {
    SoakRun run;
    ASSERT_TRUE(run.start());
    std::vector<std::uint64_t> kib;
    for (int pause = 1; pause <= kLongPauses; ++pause) {
        const auto reading = run.memoryAtPause(pause);
        ASSERT_TRUE(reading.has_value()) << "pause " << pause;
        kib.push_back(*reading);
    }
    const auto code = run.close();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
    const std::uint64_t firstLong = kib[kShortPauses];
    EXPECT_LT(kib.back(), firstLong + 1024)
        << firstLong << " KiB after the first long phase, " << kib.back() << " KiB at the end";
    EXPECT_LT(*std::max_element(kib.begin() + kShortPauses, kib.end()), firstLong + 1024);
}

} // namespace
} // namespace vz::test
