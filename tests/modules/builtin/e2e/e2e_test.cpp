// pelk.Application end to end: a packed project whose scripted movie, played by the player control
// inside the real runtime, creates a form at run time, speaks, receives a timer tick and quits
// with exit code 5. The player's transcript shows what the movies received.
#include "tests/support/runtime_process.h"

#include <gtest/gtest.h>

#include <string>

namespace vz::test {
namespace {

// The answer of the first call of `name`, or the empty text when there was none.
std::string firstAnswer(const Transcript& log, const std::string& name) {
    const auto calls = log.calls(name);
    return calls.empty() ? std::string() : calls.front()["answer"];
}

// Catches an exit code lost on the way out, a run-time form whose movie never starts, a say that
// breaks the call when no voice exists, and timer ticks that never reach the movie.
TEST(ModulesEndToEnd, RunTimeFormSpeechTimerAndExitCode) {
    const fs::path app = packedApp(L"modules_e2e");
    ASSERT_FALSE(app.empty()) << "the test's environment names the packed project";
    RuntimeProcess process(app);
    ASSERT_TRUE(process.started()) << process.startError();
    const std::optional<DWORD> code = process.waitForExit(90000);
    const Transcript log = process.transcript();
    ASSERT_TRUE(code.has_value()) << "the runtime did not finish\n" << log.text();
    EXPECT_EQ(*code, 5u) << log.text();

    EXPECT_EQ(firstAnswer(log, "pelk.Application.createForm"), "<string>true</string>") << log.text();
    EXPECT_TRUE(log.find("trace", "text", "second form started").has_value()) << log.text();
    EXPECT_NE(firstAnswer(log, "pelk.Application.getFormNames").find("[&quot;main&quot;,&quot;second&quot;]"),
              std::string::npos)
        << log.text();
    EXPECT_EQ(firstAnswer(log, "pelk.Application.say"), "<string></string>") << log.text();
    EXPECT_TRUE(log.contains("onAppTimer1!}}v{}!0")) << log.text();
}

} // namespace
} // namespace vz::test
