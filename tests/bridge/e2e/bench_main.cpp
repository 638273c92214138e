// Benchmark: a script call end to end through the runtime and the player (the movie's call
// notification, the bridge, the answer through SetReturnValue), in calls per second, against a
// bare SendMessage round trip between two windows of one thread measured in the same run.
// Reports only; it asserts nothing about speed. Run by CTest with the label "bench".
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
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

// Calls per second between the first and the last `call` line of the transcript ("t" in ms).
double scriptCallRate(const std::string& transcript, int& calls) {
    std::istringstream lines(transcript);
    std::string line;
    std::vector<double> times;
    while (std::getline(lines, line)) {
        if (line.rfind("{\"ev\":\"call\"", 0) != 0 || line.find("getGlobalVar") == std::string::npos) {
            continue;
        }
        const std::size_t at = line.rfind("\"t\":");
        if (at != std::string::npos) {
            times.push_back(std::stod(line.substr(at + 4)));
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
    wchar_t app[1024] = {};
    if (GetEnvironmentVariableW(L"VZ_E2E_BENCH_APP", app, 1024) == 0) {
        std::printf("VZ_E2E_BENCH_APP names the packed benchmark project\n");
        return 2;
    }
    wchar_t tempDir[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, tempDir);
    const std::wstring transcript =
        std::wstring(tempDir) + L"vz_bridge_bench_" + std::to_wstring(GetCurrentProcessId()) + L".jsonl";
    DeleteFileW(transcript.c_str());
    SetEnvironmentVariableW(L"VZ_PLAYER_TRANSCRIPT", transcript.c_str());

    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::wstring commandLine = L"\"" + std::wstring(app) + L"\"";
    if (!CreateProcessW(app, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::printf("cannot start the benchmark project (%lu)\n", GetLastError());
        return 2;
    }
    if (WaitForSingleObject(pi.hProcess, 120000) == WAIT_TIMEOUT) {
        TerminateProcess(pi.hProcess, 99);
        WaitForSingleObject(pi.hProcess, 5000);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    std::ifstream in(transcript.c_str(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    DeleteFileW(transcript.c_str());

    int calls = 0;
    const double callRate = scriptCallRate(text.str(), calls);
    const double sendRate = bareSendMessageRate();
    std::printf("script call through the player: %d calls, %.0f calls per second\n", calls, callRate);
    std::printf("bare SendMessage round trip:    %.0f per second\n", sendRate);
    if (callRate > 0) {
        std::printf("ratio (call time / SendMessage time): %.1f\n", sendRate / callRate);
    }
    return callRate > 0 ? 0 : 1;
}
