// pelk.Forms end to end: a packed project whose scripted movies, played by the player control
// inside the real runtime, set and read their forms' properties on both routes, address a form
// by name from another form's movie, and close a form from inside its own call. The driver reads
// the main form's window with the system's functions once its movie says it is ready.
#include "tests/support/runtime_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vz::test {
namespace {

// "<string>" + text + "</string>" with the double quotes of a quoted result as the player gets them.
std::string answer(const std::string& text) {
    return "<string>" + text + "</string>";
}
std::string quotedAnswer(const std::string& text) {
    return answer("&quot;" + text + "&quot;");
}

bool waitForTrace(const RuntimeProcess& process, const std::string& text, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (GetTickCount64() < end) {
        if (process.transcript().find("trace", "text", text).has_value()) {
            return true;
        }
        if (!process.running()) {
            return false;
        }
        Sleep(100);
    }
    return false;
}

// Catches a property that is not served (a "RUNTIME ERROR" box), an answer in the wrong notation
// or on the wrong form, a refused value that still reaches the window, values that never reach
// the window itself, a bridge-route answer whose backslashes are not doubled, and a form that
// crashes or hangs the runtime when it closes itself from inside its own call.
TEST(FormsModuleEndToEnd, PropertiesOperationsAndBothRoutes) {
    const fs::path app = packedApp(L"forms_e2e");
    ASSERT_FALSE(app.empty()) << "the test's environment names the packed project";
    RuntimeProcess process(app);
    ASSERT_TRUE(process.started()) << process.startError();

    const bool ready = waitForTrace(process, "ready", 60000);
    ASSERT_TRUE(ready) << process.transcript().text();
    const HWND main = process.waitForForm(L"Forms e2e main", 5000);
    ASSERT_NE(main, nullptr) << process.transcript().text();

    // What the movie set, read from the window itself.
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(main, &rect));
    EXPECT_EQ(rect.left, 120);
    EXPECT_EQ(rect.top, 90);
    EXPECT_EQ(rect.right - rect.left, 410);
    EXPECT_EQ(rect.bottom - rect.top, 300);
    BYTE alpha = 0;
    DWORD flags = 0;
    EXPECT_TRUE(GetLayeredWindowAttributes(main, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 128);
    EXPECT_NE(GetWindowLongPtrW(main, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
    EXPECT_EQ(GetWindowLongPtrW(main, GWL_STYLE) & WS_MAXIMIZEBOX, 0);
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_FALSE(IsZoomed(main));
    // The second form closed itself: no visible window of that caption is left.
    EXPECT_EQ(process.waitForForm(L"forms e2e second", 500), nullptr);

    process.closeForms();
    std::vector<BoxSeen> boxes;
    const std::optional<DWORD> code = process.waitForExitDismissing(kRuntimeErrorCaption, 30000, boxes);
    const Transcript log = process.transcript();
    ASSERT_TRUE(code.has_value()) << log.text();
    EXPECT_EQ(*code, 0u) << log.text();
    EXPECT_TRUE(boxes.empty()) << "a pelk.Forms command was not found\n" << log.text();

    struct Expected {
        const char* name;
        std::vector<std::string> answers;
    };
    const Expected table[] = {
        {"pelk.Forms.setwindowState", {quotedAnswer("max"), quotedAnswer("nor")}},
        {"pelk.Forms.getwindowState", {quotedAnswer("max"), quotedAnswer("nor")}},
        // Read from both routes: the main form's own movie, then the second form's.
        {"pelk.Forms.gettitle", {quotedAnswer("Forms e2e main"), quotedAnswer("Forms e2e main")}},
        {"pelk.Forms.settitle", {quotedAnswer("Forms e2e main")}},
        {"pelk.Forms.setx", {answer("120"), answer("120")}},
        {"pelk.Forms.getx", {answer("120")}},
        {"pelk.Forms.gety", {answer("90")}},
        {"pelk.Forms.setwidth", {answer("410"), answer("410")}},
        {"pelk.Forms.getwidth", {answer("410"), answer(""), answer("410")}},
        {"pelk.Forms.setheight", {answer("300"), answer("300")}},
        {"pelk.Forms.setalpha", {answer("128"), answer("128"), answer("")}},
        {"pelk.Forms.getalpha", {answer("128")}},
        {"pelk.Forms.getvisible", {answer("false"), answer("true")}},
        {"pelk.Forms.getbgColor", {quotedAnswer("#336699")}},
        {"pelk.Forms.setstyle", {quotedAnswer("tool")}},
        {"pelk.Forms.setshowMaxBtn", {answer("false")}},
        {"pelk.Forms.setleftMouseBtn", {quotedAnswer("send")}},
        {"pelk.Forms.getisCreated", {answer("false")}},
        // The second form, once closed, is no longer found by its name.
        {"pelk.Forms.getname", {quotedAnswer("main"), answer("")}},
        // The bridge route doubles the backslashes of a result.
        {"pelk.Forms.setbaseURL", {quotedAnswer("C:\\\\vz\\\\movies\\\\")}},
        {"pelk.Forms.close", {answer("")}},
    };
    for (const Expected& expected : table) {
        EXPECT_EQ(log.answersFor(expected.name), expected.answers) << expected.name << "\n" << log.text();
    }
    EXPECT_TRUE(log.find("trace", "text", "second closed itself").has_value()) << log.text();
    // The value set by the second form's movie reached the main form's movie.
    EXPECT_TRUE(log.contains("\"fromSecond\",\"hello\"")) << log.text();
}

} // namespace
} // namespace vz::test
