// The packed runtime in engine mode with movies compiled by real compilers and played by the real
// engine. An ActionScript 3 movie (Haxe): its handshake, its calls of built-in modules checked
// inside the movie, a timer event delivered to its handler, which calls back into the runtime and
// ends the process with exitWithCode. An ActionScript 2 movie (as2c) through the bridge movie, whose
// events (a timer's tick, the FormResize of maximising its form) reach its handlers on the bridge
// route.
#include "tests/support/runtime_process.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vz::test {
namespace {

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
    // The engine of this test's own listens at VZ_PLAYER_ENGINE_ADDRESS (with_engine.sh).
    ASSERT_NE(::GetEnvironmentVariableW(L"VZ_PLAYER_ENGINE_ADDRESS", nullptr, 0), 0u);
    ::SetEnvironmentVariableW(L"VZ_PLAYER_ENGINE", L"ruffle");
    RuntimeProcess app(packedApp(L"engine_haxe"));
    ASSERT_TRUE(app.started());
    const auto code = app.waitForExit(120000);
    const std::string transcript = transcriptText(app);
    ASSERT_TRUE(code) << transcript;
    EXPECT_EQ(*code, 42u) << transcript;
    // The control found the engine listening: it started none.
    EXPECT_NE(transcript.find("\"what\":\"open\",\"ok\":true,\"started\":false"), std::string::npos)
        << transcript;
    EXPECT_NE(transcript.find("\"engine\":true,\"ok\":true"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("pelk.flash9ready"), std::string::npos) << transcript;
}

// Catches the bridge route failing in engine mode: the project movie that the bridge movie loads
// (a URL fetched through the control's site), the tree it builds from the manifest, calls and
// property writes through it, answered inside the movie, and events that reach the movie after it
// replaced the bridge movie in level 0: a timer's handler and listener that call back into the
// runtime during the delivery, and a FormResize that arrives while the movie's own call (maximize)
// is still under way. The movie's exit code names the first check that failed.
TEST(EngineE2e, ActionScript2MovieThroughTheBridge) {
    ASSERT_NE(::GetEnvironmentVariableW(L"VZ_PLAYER_ENGINE_ADDRESS", nullptr, 0), 0u);
    ::SetEnvironmentVariableW(L"VZ_PLAYER_ENGINE", L"ruffle");
    RuntimeProcess app(packedApp(L"engine_bridge"));
    ASSERT_TRUE(app.started());
    const auto code = app.waitForExit(120000);
    const std::string transcript = transcriptText(app);
    ASSERT_TRUE(code) << transcript;
    EXPECT_EQ(*code, 43u) << transcript;
    EXPECT_NE(transcript.find("\"ev\":\"fetch\""), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("pelk.initialise"), std::string::npos) << transcript;
}

} // namespace
} // namespace vz::test
