// Timers re-armed from their own ticks, through the packed runtime: each movie's handler starts
// its one-shot timer again while the tick is being delivered, the usual pattern of a movie that
// wants its next tick only after handling this one.
#include "tests/support/runtime_process.h"

#include <gtest/gtest.h>

#include <string>

namespace vz::test {
namespace {

// How many lines of the transcript contain `text`.
std::size_t linesWith(const Transcript& log, const std::string& text) {
    std::size_t count = 0;
    std::size_t at = 0;
    const std::string all = log.text();
    while ((at = all.find(text, at)) != std::string::npos) {
        ++count;
        at += text.size();
    }
    return count;
}

// Catches the application hanging for good when a timer is started again from its own tick (the
// release of the old timer waited for the tick being delivered on the same thread), on either
// route, and a re-armed timer that goes on counting instead of starting again from 0.
TEST(TimerRearmEndToEnd, HandlersReArmTheirTimerOnBothRoutes) {
    const fs::path app = packedApp(L"timer_rearm_e2e");
    ASSERT_FALSE(app.empty()) << "the test's environment names the packed project";
    RuntimeProcess process(app);
    ASSERT_TRUE(process.started()) << process.startError();
    const std::optional<DWORD> code = process.waitForExit(60000);
    const Transcript log = process.transcript();
    ASSERT_TRUE(code.has_value()) << "the runtime hung\n" << log.text();
    EXPECT_EQ(*code, 3u) << log.text();

    // Direct route: the handler call arrives through the event callback function.
    EXPECT_GE(linesWith(log, "onAppTimer1!}}v{}!0"), 3u) << log.text();
    // Bridge route: through the call-function variable.
    EXPECT_GE(linesWith(log, "onAppTimer2"), 3u) << log.text();
    // Every tick is the first of a new timer.
    for (const char* later :
         {"onAppTimer1!}}v{}!1", "onAppTimer2!}}v{}!1", "Timer1{}Application.Timer{}{}count<{z}>1",
          "Timer2!}}v{}!Application.Timer!}}v{}!!}}v{}!count<{z}>1"}) {
        EXPECT_EQ(linesWith(log, later), 0u) << later << "\n" << log.text();
    }
}

} // namespace
} // namespace vz::test
