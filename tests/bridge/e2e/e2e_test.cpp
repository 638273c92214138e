// The script bridge end to end: a packed project whose scripted movie, played by the player
// control inside the real runtime, makes the handshake and API calls; the player's transcript
// shows the exact answers. The runtime's "RUNTIME ERROR" box is dismissed by this driver.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/unique_resource.h"

namespace {

struct HandleTraits {
    using pointer = HANDLE;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer h) noexcept { CloseHandle(h); }
};
using Handle = vz::UniqueResource<HandleTraits>;

// The JSON text of a string as the transcript writes it.
std::string json(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

std::string readFile(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The answer logged for the call whose request names `name`, in order of appearance.
std::vector<std::string> answersFor(const std::string& transcript, const std::string& name) {
    std::vector<std::string> answers;
    std::istringstream lines(transcript);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("{\"ev\":\"call\"") != 0 ||
            line.find("name=\\\"" + name + "\\\"") == std::string::npos) {
            continue;
        }
        const std::string key = "\"answer\":\"";
        const std::size_t at = line.find(key);
        const std::size_t end = line.rfind("\",\"player\"");
        if (at != std::string::npos && end != std::string::npos && end >= at + key.size()) {
            answers.push_back(line.substr(at + key.size(), end - at - key.size()));
        }
    }
    return answers;
}

HWND findBox(DWORD pid, const wchar_t* caption) {
    HWND box = nullptr;
    while ((box = FindWindowExW(nullptr, box, L"#32770", caption)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(box, &owner);
        if (owner == pid && IsWindowVisible(box)) {
            return box;
        }
    }
    return nullptr;
}

std::wstring staticTexts(HWND box) {
    std::wstring all;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t cls[16] = {}, text[512] = {};
        GetClassNameW(child, cls, 16);
        if (lstrcmpiW(cls, L"Static") == 0) {
            GetWindowTextW(child, text, 512);
            all += text;
            all += L'\n';
        }
    }
    return all;
}

TEST(BridgeEndToEnd, HandshakeAndCallsThroughThePlayer) {
    // Catches any break between the player's call notification, the bridge and the answer the
    // movie receives: wrong texts, missing route switch, a box that blocks the run, a lost exit code.
    wchar_t appPath[1024] = {};
    ASSERT_GT(GetEnvironmentVariableW(L"VZ_E2E_APP", appPath, 1024), 0u)
        << "VZ_E2E_APP names the packed project";
    const std::wstring app = appPath;
    wchar_t tempDir[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, tempDir);
    const std::wstring transcript =
        std::wstring(tempDir) + L"vz_bridge_e2e_" + std::to_wstring(GetCurrentProcessId()) + L".jsonl";
    DeleteFileW(transcript.c_str());
    SetEnvironmentVariableW(L"VZ_PLAYER_TRANSCRIPT", transcript.c_str());

    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::wstring commandLine = L"\"" + app + L"\"";
    ASSERT_TRUE(CreateProcessW(app.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &si, &pi))
        << GetLastError();
    Handle process(pi.hProcess);
    Handle thread(pi.hThread);

    std::wstring boxText;
    int boxes = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    DWORD wait = WAIT_TIMEOUT;
    while (std::chrono::steady_clock::now() < deadline &&
           (wait = WaitForSingleObject(process.get(), 50)) == WAIT_TIMEOUT) {
        if (HWND box = findBox(pi.dwProcessId, L"RUNTIME ERROR")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            boxText += staticTexts(box);
            ++boxes;
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    }
    if (wait == WAIT_TIMEOUT) {
        TerminateProcess(process.get(), 99);
        WaitForSingleObject(process.get(), 5000);
    }
    ASSERT_EQ(wait, WAIT_OBJECT_0) << "the runtime did not finish";
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);

    const std::string log = readFile(transcript);
    DeleteFileW(transcript.c_str());
    EXPECT_EQ(code, 7u) << log;
    EXPECT_EQ(boxes, 1);
    EXPECT_NE(boxText.find(L"Error: couldn't locate runtime module: pelk.Nowhere"), std::wstring::npos);

    EXPECT_EQ(answersFor(log, "pelk.hasEI"),
              (std::vector<std::string>{json("<string>000000</string>"), json("<string>000001</string>")}));
    EXPECT_EQ(answersFor(log, "pelk.initforms"),
              std::vector<std::string>{
                  json("<string>main&lt;{!z!}&gt;standard&lt;{!z!}&gt;thisForm&lt;{!z!!}&gt;</string>")});
    EXPECT_EQ(answersFor(log, "pelk.initppsv"), std::vector<std::string>{json("<string>invalid</string>")});
    const auto manifest = answersFor(log, "pelk.initialise");
    ASSERT_EQ(manifest.size(), 1u);
    EXPECT_EQ(manifest[0].rfind(json("<string>Extensions&lt;{!!z!!}&gt;&lt;{!z!!}&gt;GlobalVariables"), 0),
              0u);
    EXPECT_EQ(answersFor(log, "pelk.Application.getGlobalVar"),
              (std::vector<std::string>{json("<string>&quot;C:\\\\VerudevIZ\\\\demo&quot;</string>"),
                                        json("<string>&quot;C:\\VerudevIZ\\demo&quot;</string>")}));
    EXPECT_EQ(answersFor(log, "pelk.Nowhere.call"), std::vector<std::string>{json("<string></string>")});
    EXPECT_EQ(answersFor(log, "pelk.flash9ready"), std::vector<std::string>{json("<string></string>")});
    EXPECT_EQ(answersFor(log, "other.call"),
              std::vector<std::string>{json("<string>only pelk calls are supported...</string>")});
}

} // namespace
