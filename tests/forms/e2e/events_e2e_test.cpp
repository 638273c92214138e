// The order of event deliveries through the packed runtime. The driver sends the window messages
// a user's actions produce (system commands, key presses, moves and border resizes) to the forms
// of a packed project, and reads from the player's transcript which deliveries reached which
// movie, in which order: the main form's movie on the direct route (handler calls through
// PELKAS3EVENTCALLBACK), the other form's on the bridge route (through pelk.__callFunction).
#include "tests/support/runtime_process.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vz::test {
namespace {

using Names = std::vector<std::string>;

constexpr char kSeparator[] = "!}}v{}!";

std::string firstField(const std::string& text) {
    return text.substr(0, text.find(kSeparator));
}

// One line's delivery as "form:name": the handler's name for a handler call, the event type for a
// structured event. A handler call that came by the wrong route for its form is marked "route?".
// Focus and activation events are left out: they follow whichever window the system activates.
std::optional<std::string> deliveryOf(const TranscriptLine& line) {
    if (line.ev() != "op") {
        return std::nullopt;
    }
    const std::string player = line["player"];
    const std::string form = player == "1" ? "main" : player == "2" ? "second" : "player" + player;
    const std::vector<std::string> args = line.list("args");
    std::string name;
    bool direct = false;
    if (line["op"] == "SetVariable" && args.size() == 2 && args[0] == "pelk.__callFunction") {
        name = firstField(args[1]);
        if (name == "pelk.__dispatchEvent") {
            name = firstField(args[1].substr(name.size() + 7));
        }
    } else if (line["op"] == "CallFunction" && !args.empty() &&
               args[0].find("name=\"PELKAS3EVENTCALLBACK\"") != std::string::npos) {
        const std::size_t start = args[0].find("<string>");
        if (start == std::string::npos) {
            return std::nullopt;
        }
        name = firstField(args[0].substr(start + 8));
        direct = true;
    } else {
        return std::nullopt;
    }
    if (name.find("ChangeFocus") != std::string::npos) {
        return std::nullopt;
    }
    const bool handlerCall = name.rfind("on", 0) == 0;
    if (handlerCall && direct != (form == "main")) {
        name = "route?" + name;
    }
    return form + ":" + name;
}

Names deliveriesBetween(const Transcript& log, std::size_t from, std::size_t to) {
    Names out;
    const auto& lines = log.lines();
    for (std::size_t i = from; i < to && i < lines.size(); ++i) {
        if (auto delivery = deliveryOf(lines[i])) {
            out.push_back(*delivery);
        }
    }
    return out;
}

std::optional<std::size_t> traceLine(const Transcript& log, const std::string& text) {
    const auto& lines = log.lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].ev() == "trace" && lines[i]["text"] == text) {
            return i;
        }
    }
    return std::nullopt;
}

bool waitForTrace(const RuntimeProcess& process, const std::string& text, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (GetTickCount64() < end) {
        if (traceLine(process.transcript(), text)) {
            return true;
        }
        if (!process.running()) {
            return false;
        }
        Sleep(50);
    }
    return false;
}

TEST(FormEventsEndToEnd, DeliveriesInTheOrderOfTheUsersActions) {
    // Catches any event raised at the wrong moment, twice, not at all, on the wrong form or by the
    // wrong route, for each action as a user makes it; and a close button or Alt+F4 that closes a
    // window the exit handler keeps open.
    const fs::path app = packedApp(L"forms_events_e2e");
    ASSERT_FALSE(app.empty()) << "the test's environment names the packed project";
    RuntimeProcess process(app);
    ASSERT_TRUE(process.started()) << process.startError();
    ASSERT_TRUE(waitForTrace(process, "ready main", 60000)) << process.transcript().text();
    ASSERT_TRUE(waitForTrace(process, "ready second", 10000)) << process.transcript().text();
    HWND main = process.waitForForm(L"events main");
    HWND second = process.waitForForm(L"events second");
    ASSERT_NE(main, nullptr);
    ASSERT_NE(second, nullptr);

    // The window-state commands the main movie ran, between its markers.
    {
        const Transcript log = process.transcript();
        struct Step {
            const char* from;
            const char* to;
            Names tail;
        };
        const Step steps[] = {
            {"op maximize", "op restore", {"main:onFormMaximize", "main:FormMaximize"}},
            {"op restore",
             "op minimize",
             {"main:onFormRestore", "main:FormRestore", "main:onAppRestore", "main:AppRestore",
              "second:onFormRestore", "second:FormRestore", "main:onAppRestore", "main:AppRestore"}},
            {"op minimize",
             "op restore after minimize",
             {"main:onFormMinimize", "main:FormMinimize", "main:onAppMinimize", "main:AppMinimize",
              "main:onAppMinimize", "main:AppMinimize"}},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.from);
            const auto from = traceLine(log, step.from);
            const auto to = traceLine(log, step.to);
            ASSERT_TRUE(from && to);
            const Names seen = deliveriesBetween(log, *from, *to);
            ASSERT_GE(seen.size(), step.tail.size()) << ::testing::PrintToString(seen);
            EXPECT_EQ(Names(seen.end() - static_cast<long>(step.tail.size()), seen.end()), step.tail)
                << ::testing::PrintToString(seen);
        }
    }

    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    struct Row {
        const char* what;
        std::function<void()> action;
        Names expected;
        bool mainVisible;
        bool secondVisible;
    };
    const Row rows[] = {
        {"maximise button of the main form", [&] { SendMessageW(main, WM_SYSCOMMAND, SC_MAXIMIZE, 0); },
         // The command, then the system's own messages: position change (all four edges), move, size.
         Names{"main:onFormMaximize", "main:FormMaximize", "main:onLeftHit", "main:LeftHit",
               "main:onRightHit", "main:RightHit", "main:onTopHit", "main:TopHit", "main:onBottomHit",
               "main:BottomHit", "main:onFormReposition", "main:FormReposition", "main:onFormMaximize",
               "main:FormMaximize", "main:onFormResize", "main:FormResize"},
         true, true},
        {"restore button of the main form", [&] { SendMessageW(main, WM_SYSCOMMAND, SC_RESTORE, 0); },
         Names{"main:onFormRestore", "main:FormRestore", "main:onAppRestore", "main:AppRestore",
               "main:onFormReposition", "main:FormReposition", "main:onFormRestore", "main:FormRestore",
               "main:onAppRestore", "main:AppRestore", "main:onFormResize", "main:FormResize"},
         true, true},
        {"border resize of the second form",
         [&] {
             RECT r{};
             GetWindowRect(second, &r);
             r.right += 30;
             SendMessageW(second, WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&r));
             SetWindowPos(second, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                          SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
         },
         Names{"second:onFormReposition", "second:FormReposition", "second:onFormRestore",
               "second:FormRestore", "second:onFormResize", "second:FormResize"},
         true, true},
        {"moved across the work area's left edge",
         [&] {
             SetWindowPos(main, nullptr, area.left - 10, area.top + 100, 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
         },
         Names{"main:onLeftHit", "main:LeftHit", "main:onFormReposition", "main:FormReposition"}, true, true},
        {"moved back inside",
         [&] {
             SetWindowPos(main, nullptr, area.left + 120, area.top + 110, 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
         },
         Names{"main:onFormReposition", "main:FormReposition"}, true, true},
        {"minimise button of the second form", [&] { SendMessageW(second, WM_SYSCOMMAND, SC_MINIMIZE, 0); },
         // The form's minimise operation: the window's own messages (the minimised window sits on
         // the work area's bottom-left), then FormMinimize; then AppMinimize on the main form.
         Names{"second:onLeftHit", "second:LeftHit", "second:onBottomHit", "second:BottomHit",
               "second:onFormReposition", "second:FormReposition", "second:onFormResize", "second:FormResize",
               "second:onFormMinimize", "second:FormMinimize", "main:onAppMinimize", "main:AppMinimize"},
         true, true},
        {"restore button of the second form", [&] { SendMessageW(second, WM_SYSCOMMAND, SC_RESTORE, 0); },
         Names{"second:onFormRestore", "second:FormRestore", "second:onFormReposition",
               "second:FormReposition", "second:onFormRestore", "second:FormRestore", "second:onFormResize",
               "second:FormResize"},
         true, true},
        {"close button of the main form", [&] { SendMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0); },
         Names{"main:onAppExit", "main:AppExit", "main:onFormClose", "main:FormClose"}, true, true},
        {"close button of the second form", [&] { SendMessageW(second, WM_SYSCOMMAND, SC_CLOSE, 0); },
         Names{"second:onFormClose", "second:FormClose"}, true, true},
        {"Alt+F4 in the second form", [&] { SendMessageW(second, WM_SYSKEYDOWN, VK_F4, 1 << 29); },
         Names{"second:onAppExit", "second:AppExit"}, true, true},
        {"Alt+F4 in the main form", [&] { SendMessageW(main, WM_SYSKEYDOWN, VK_F4, 1 << 29); },
         Names{"main:onAppExit", "main:AppExit"}, true, true},
        {"Escape in the second form", [&] { SendMessageW(second, WM_KEYDOWN, VK_ESCAPE, 0); }, Names{}, true,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::size_t before = process.transcript().lines().size();
        row.action();
        // Deliveries happen inside the message; what the system posts meanwhile settles here.
        Sleep(300);
        const Transcript log = process.transcript();
        const Names seen = deliveriesBetween(log, before, log.lines().size());
        EXPECT_EQ(seen, row.expected);
        EXPECT_EQ(IsWindowVisible(main) != FALSE, row.mainVisible);
        EXPECT_EQ(IsWindowVisible(second) != FALSE, row.secondVisible);
    }

    // Escape in the main form ends the run.
    SendMessageW(main, WM_KEYDOWN, VK_ESCAPE, 0);
    const std::optional<DWORD> code = process.waitForExit(30000);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u);
    EXPECT_EQ(process.transcript().unreadableLines(), 0);
}

} // namespace
} // namespace vz::test
