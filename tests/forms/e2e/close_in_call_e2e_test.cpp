// A close aimed at a form while that form's player is inside a call, through the packed runtime:
// the first form's movie opens a modal form from a call, and the modal form's movie closes the
// first form while that call is on the stack (the close's timer fires inside the modal loop).
// The first form's player must outlive its call: the call gets its answer, the movie goes on,
// and only then does the player go.
#include "tests/support/runtime_process.h"

#include <gtest/gtest.h>

#include <string>

namespace vz::test {
namespace {

// The players in form order: main 1, first 2, modal 3.
constexpr char kFirstPlayer[] = "2";

// The first line of the kind whose field begins with `prefix` (of the player, when one is given).
std::optional<std::size_t> lineOf(const Transcript& log, const std::string& ev, const std::string& field,
                                  const std::string& prefix, const std::string& player = {}) {
    const auto& lines = log.lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].ev() == ev && lines[i][field].rfind(prefix, 0) == 0 &&
            (player.empty() || lines[i]["player"] == player)) {
            return i;
        }
    }
    return std::nullopt;
}

// Catches a player (with its site and window) destroyed while the call that the close came
// from is still under way: the process then crashes or the first movie never gets its answer; and
// a close that never completes, or leaves the closed form reachable.
TEST(CloseInCallEndToEnd, TheFirstFormsPlayerOutlivesItsModalCall) {
    const fs::path app = packedApp(L"forms_close_in_call_e2e");
    ASSERT_FALSE(app.empty()) << "the test's environment names the packed project";
    RuntimeProcess process(app);
    ASSERT_TRUE(process.started()) << process.startError();
    std::vector<BoxSeen> boxes;
    const auto code = process.waitForExitDismissing(kRuntimeErrorCaption, 90000, boxes);
    const Transcript log = process.transcript();
    ASSERT_TRUE(code.has_value()) << "the run ended\n" << log.text();
    EXPECT_EQ(*code, 7u) << "the main form's movie ended the run\n" << log.text();
    EXPECT_TRUE(boxes.empty());

    const auto closed = lineOf(log, "trace", "text", "modal-closes-first");
    const auto ended = lineOf(log, "trace", "text", "modal-ends");
    const auto returned = lineOf(log, "trace", "text", "first-call-returned <string>");
    const auto destroyed = lineOf(log, "destroy", "player", kFirstPlayer);
    // The host's first step of taking the control down (its site goes with it).
    const auto closing = lineOf(log, "op", "op", "Close", kFirstPlayer);
    ASSERT_TRUE(closed && ended) << log.text();
    ASSERT_TRUE(returned) << "the first movie's call came back\n" << log.text();
    EXPECT_NE(log.lines()[*returned]["text"].find("done"), std::string::npos) << "with the modal result";
    ASSERT_TRUE(destroyed) << "the close was completed\n" << log.text();
    EXPECT_LT(*closed, *ended);
    ASSERT_TRUE(closing) << log.text();
    EXPECT_LT(*returned, *closing) << "the player went only after its call had returned\n" << log.text();
    EXPECT_LT(*closing, *destroyed);
    // Once closed, movies cannot reach the form: the query answers nothing.
    EXPECT_TRUE(log.contains("\"text\":\"main-sees-first <string></string>\"")) << log.text();
}

} // namespace
} // namespace vz::test
