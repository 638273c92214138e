// pelk.Application end to end: a packed project whose scripted movie, played by the player control
// inside the real runtime, creates a form at run time, speaks, receives a timer tick and quits
// with exit code 5. The player's transcript shows what the movies received.
#include "platform/unique_resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

struct HandleTraits {
    using pointer = HANDLE;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { CloseHandle(h); }
};
using Handle = vz::UniqueResource<HandleTraits>;

std::string readFile(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The transcript line of the call whose request names `name`, or the empty text.
std::string callLine(const std::string& transcript, const std::string& name) {
    std::istringstream lines(transcript);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("{\"ev\":\"call\"", 0) == 0 &&
            line.find("name=\\\"" + name + "\\\"") != std::string::npos) {
            return line;
        }
    }
    return {};
}

// Catches an exit code lost on the way out, a run-time form whose movie never starts, a say that
// breaks the call when no voice exists, and timer ticks that never reach the movie.
TEST(ModulesEndToEnd, RunTimeFormSpeechTimerAndExitCode) {
    wchar_t appPath[1024] = {};
    ASSERT_GT(GetEnvironmentVariableW(L"VZ_E2E_APP", appPath, 1024), 0u)
        << "VZ_E2E_APP names the packed project";
    const std::wstring app = appPath;
    wchar_t tempDir[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, tempDir);
    const std::wstring transcript =
        std::wstring(tempDir) + L"vz_modules_e2e_" + std::to_wstring(GetCurrentProcessId()) + L".jsonl";
    DeleteFileW(transcript.c_str());
    SetEnvironmentVariableW(L"VZ_PLAYER_TRANSCRIPT", transcript.c_str());

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    std::wstring commandLine = L"\"" + app + L"\"";
    ASSERT_TRUE(CreateProcessW(app.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &info))
        << GetLastError();
    Handle process(info.hProcess);
    Handle thread(info.hThread);
    const DWORD wait = WaitForSingleObject(process.get(), 90000);
    if (wait != WAIT_OBJECT_0) {
        TerminateProcess(process.get(), 99);
        WaitForSingleObject(process.get(), 5000);
    }
    const std::string log = readFile(transcript);
    DeleteFileW(transcript.c_str());
    ASSERT_EQ(wait, WAIT_OBJECT_0) << "the runtime did not finish\n" << log;
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    EXPECT_EQ(code, 5u) << log;

    EXPECT_NE(callLine(log, "pelk.Application.createForm").find("\"answer\":\"<string>true</string>\""),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\"text\":\"second form started\""), std::string::npos) << log;
    EXPECT_NE(callLine(log, "pelk.Application.getFormNames").find("[&quot;main&quot;,&quot;second&quot;]"),
              std::string::npos)
        << log;
    EXPECT_NE(callLine(log, "pelk.Application.say").find("\"answer\":\"<string></string>\""),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("onAppTimer1!}}v{}!0"), std::string::npos) << log;
}

} // namespace
