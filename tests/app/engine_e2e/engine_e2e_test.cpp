// The packed runtime in engine mode with a movie compiled by Haxe and played by the real engine:
// the movie's handshake, its calls of built-in modules checked inside the movie, a timer event
// delivered to its handler, which calls back into the runtime and ends the process with
// exitWithCode. The control starts the engine itself (its start script in this source tree).
#include "tests/support/runtime_process.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <fstream>

namespace vz::test {
namespace {

unsigned short freePort() {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::closesocket(s);
    ::WSACleanup();
    return ntohs(address.sin_port);
}

std::string transcriptText(const RuntimeProcess& app) {
    std::string all;
    std::ifstream in(app.transcriptPath());
    for (std::string line; std::getline(in, line);) {
        all += line + "\n";
    }
    return all;
}

// Catches a movie that the engine does not play, a handshake or call that does not reach the
// runtime, answers the movie does not get, and an event whose handler cannot call back.
TEST(EngineE2e, HaxeMovieDrivesTheRuntime) {
    // An engine of this test's own: tests side by side do not share one.
    const std::wstring address = L"127.0.0.1:" + std::to_wstring(freePort());
    ::SetEnvironmentVariableW(L"VZ_PLAYER_ENGINE", L"ruffle");
    ::SetEnvironmentVariableW(L"VZ_PLAYER_ENGINE_ADDRESS", address.c_str());
    RuntimeProcess app(packedApp(L"engine_haxe"));
    ASSERT_TRUE(app.started());
    const auto code = app.waitForExit(120000);
    const std::string transcript = transcriptText(app);
    ASSERT_TRUE(code) << transcript;
    EXPECT_EQ(*code, 42u) << transcript;
    EXPECT_NE(transcript.find("\"engine\":true,\"ok\":true"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("pelk.flash9ready"), std::string::npos) << transcript;
}

} // namespace
} // namespace vz::test
