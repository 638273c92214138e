// pelk.Application.Timer with real multimedia timers whose ticks are sent to the module's window
// on this (the user-interface) thread and delivered to recording forms.
#include "fake_host.h"
#include "tests/support/message_pump.h"

#include "modules/builtin/timer_module.h"
#include "modules/module_registry.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "tests/support/test_form_directory.h"
#include <chrono>
#include <functional>

namespace {

using vz::ModuleRegistry;
using vz::TimerModule;
using vz::test::Call;
using vz::test::FakeForm;

using vz::test::pumpFor;
using vz::test::pumpUntil;

// The two deliveries of one tick on the bridge route.
std::vector<Call> tickCalls(const std::wstring& id, const std::wstring& count) {
    return {{L"setCallFunctionVariable", {L"onAppTimer" + id, count}},
            {L"setCallFunctionVariable",
             {L"pelk.__dispatchEvent",
              L"Timer" + id + L"!}}v{}!Application.Timer!}}v{}!!}}v{}!count<{z}>" + count}}};
}

class TimerModuleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(TimerModule::instance().registerMethods());
        ModuleRegistry::instance().addModule(TimerModule::instance().name, &TimerModule::instance());
    }

    void SetUp() override {
        vz::test::testForms(ModuleRegistry::instance()).add(0, &main);
        vz::test::testForms(ModuleRegistry::instance()).add(1, &other);
    }

    void TearDown() override {
        call(L"stopAll");
        pumpFor(30);
        vz::test::testForms(ModuleRegistry::instance()).remove(0);
        vz::test::testForms(ModuleRegistry::instance()).remove(1);
    }

    std::wstring call(const std::wstring& method, const std::vector<std::wstring>& arguments = {},
                      std::int32_t formId = 0) {
        return ModuleRegistry::instance().dispatch(L"pelk.Application.Timer." + method,
                                                   std::to_wstring(formId),
                                                   vz::test::encodeArguments(arguments));
    }

    FakeForm main{0, L"main"};
    FakeForm other{1, L"other"};
};

// Catches a wrong method table or identity.
TEST_F(TimerModuleTest, RegistersTheThreeCommands) {
    const TimerModule& module = TimerModule::instance();
    EXPECT_EQ(module.name, L"pelk.Application.Timer");
    EXPECT_EQ(module.version, L"1.0.0");
    EXPECT_EQ(module.author, L"Tolvane");
    EXPECT_EQ(module.methods.size(), 3u);
    for (const wchar_t* name : {L"start", L"stop", L"stopAll"}) {
        EXPECT_NE(module.findMethod(name), nullptr) << name;
    }
}

// Catches counts that start at 1, events before their handler call, a wrong event text, and
// ticks that stop after the first.
TEST_F(TimerModuleTest, PeriodicTimerCountsFromZero) {
    EXPECT_EQ(call(L"start", {L"1", L"100", L"true"}), L"");
    EXPECT_TRUE(TimerModule::instance().isRunning(1));
    ASSERT_TRUE(pumpUntil([&] { return main.movieCalls().size() >= 6; }));
    call(L"stop", {L"1"});
    std::vector<Call> expected;
    for (const wchar_t* count : {L"0", L"1", L"2"}) {
        for (const Call& c : tickCalls(L"1", count)) {
            expected.push_back(c);
        }
    }
    const std::vector<Call> got = main.movieCalls();
    ASSERT_GE(got.size(), 6u);
    EXPECT_EQ(std::vector<Call>(got.begin(), got.begin() + 6), expected);
    EXPECT_TRUE(other.movieCalls().empty());
}

// Catches the direct route's handler call going through the variable, and negative ids written
// without their sign.
TEST_F(TimerModuleTest, DirectRouteAndNegativeIds) {
    main.flash9Ready = true;
    call(L"start", {L"-3", L"20", L"false"});
    ASSERT_TRUE(pumpUntil([&] { return main.movieCalls().size() >= 2; }));
    const std::vector<Call> got = main.movieCalls();
    EXPECT_EQ(got[0], (Call{L"invokeMovieCallback",
                            {L"<invoke name=\"PELKAS3EVENTCALLBACK\"><arguments><string>onAppTimer-3!}}v{}!0"
                             L"</string></arguments></invoke>"}}));
    EXPECT_EQ(got[1], tickCalls(L"-3", L"0")[1]);
}

// Catches a one-shot timer that ticks again, and stop of a fired one-shot doing harm.
TEST_F(TimerModuleTest, OneShotTicksOnce) {
    call(L"start", {L"2", L"50", L"false"});
    ASSERT_TRUE(pumpUntil([&] { return main.movieCalls().size() >= 2; }));
    pumpFor(300);
    EXPECT_EQ(main.movieCalls(), tickCalls(L"2", L"0"));
    EXPECT_FALSE(TimerModule::instance().isRunning(2));
    EXPECT_TRUE(TimerModule::instance().hasTimer(2));
    EXPECT_EQ(call(L"stop", {L"2"}), L"");
    pumpFor(50);
    EXPECT_EQ(main.movieCalls().size(), 2u);
}

// Catches missing arguments creating timers and stop of unknown ids failing.
TEST_F(TimerModuleTest, MissingArgumentsAndUnknownIdsDoNothing) {
    const std::size_t before = TimerModule::instance().timerCount();
    EXPECT_EQ(call(L"start", {L"40", L"10"}), L"");
    EXPECT_EQ(call(L"start"), L"");
    EXPECT_EQ(call(L"stop"), L"");
    EXPECT_EQ(call(L"stop", {L"5"}), L"");
    EXPECT_FALSE(TimerModule::instance().hasTimer(40));
    EXPECT_EQ(TimerModule::instance().timerCount(), before);
    // A delay the system refuses leaves a stopped entry and no tick.
    call(L"start", {L"41", L"-10", L"true"});
    EXPECT_TRUE(TimerModule::instance().hasTimer(41));
    EXPECT_FALSE(TimerModule::instance().isRunning(41));
    pumpFor(100);
    EXPECT_TRUE(main.movieCalls().empty());
}

// Catches ticks delivered after stop returned, a restart that keeps the old count, and stopAll
// missing a timer.
TEST_F(TimerModuleTest, StopRestartAndStopAll) {
    call(L"start", {L"3", L"10", L"true"});
    ASSERT_TRUE(pumpUntil([&] { return main.movieCalls().size() >= 4; }));
    call(L"stop", {L"3"});
    const std::size_t afterStop = main.movieCalls().size();
    pumpFor(100);
    EXPECT_EQ(main.movieCalls().size(), afterStop);

    main.calls.clear();
    call(L"start", {L"3", L"10", L"true"});
    ASSERT_TRUE(pumpUntil([&] { return main.movieCalls().size() >= 2; }));
    EXPECT_EQ(main.movieCalls()[0], tickCalls(L"3", L"0")[0]);

    call(L"start", {L"7", L"10", L"true"}, 1);
    call(L"stopAll");
    EXPECT_FALSE(TimerModule::instance().isRunning(3));
    EXPECT_FALSE(TimerModule::instance().isRunning(7));
    EXPECT_TRUE(TimerModule::instance().hasTimer(7));
    const std::size_t mainCalls = main.movieCalls().size();
    const std::size_t otherCalls = other.movieCalls().size();
    pumpFor(100);
    EXPECT_EQ(main.movieCalls().size(), mainCalls);
    EXPECT_EQ(other.movieCalls().size(), otherCalls);
}

// Catches a timer started again under a running id that keeps ticking out of reach.
TEST_F(TimerModuleTest, RestartingARunningIdReleasesTheOldTimer) {
    call(L"start", {L"4", L"10", L"true"});
    ASSERT_TRUE(pumpUntil([&] { return !main.movieCalls().empty(); }));
    call(L"start", {L"4", L"10", L"true"}, 1);
    const std::size_t mainCalls = main.movieCalls().size();
    ASSERT_TRUE(pumpUntil([&] { return other.movieCalls().size() >= 4; }));
    EXPECT_EQ(main.movieCalls().size(), mainCalls);
    EXPECT_EQ(other.movieCalls()[0], tickCalls(L"4", L"0")[0]);
    call(L"stop", {L"4"});
    pumpFor(50);
    const std::size_t otherCalls = other.movieCalls().size();
    pumpFor(100);
    EXPECT_EQ(other.movieCalls().size(), otherCalls);
}

// Catches ticks delivered to a closed form, a crash when the form is gone, and a count that does
// not advance while nothing is delivered.
TEST_F(TimerModuleTest, ClosedFormGetsNothingButTheCountGoesOn) {
    call(L"start", {L"5", L"10", L"true"}, 1);
    ASSERT_TRUE(pumpUntil([&] { return other.movieCalls().size() >= 2; }));
    vz::test::testForms(ModuleRegistry::instance()).remove(1);
    const std::size_t atClose = other.movieCalls().size();
    pumpFor(150);
    EXPECT_EQ(other.movieCalls().size(), atClose);
    vz::test::testForms(ModuleRegistry::instance()).add(1, &other);
    ASSERT_TRUE(pumpUntil([&] { return other.movieCalls().size() >= atClose + 2; }));
    const std::wstring countText = other.movieCalls()[atClose].arguments[1];
    EXPECT_GT(std::stoi(countText), static_cast<int>(atClose / 2) + 2);
    call(L"stop", {L"5"});
}

// Catches a deadlock when the module is released while a tick waits for this thread, and ticks
// delivered after the release returned.
TEST_F(TimerModuleTest, ReleaseWaitsForARunningTickAndStopsEverything) {
    call(L"start", {L"6", L"1", L"true"});
    call(L"start", {L"8", L"5", L"true"}, 1);
    ASSERT_TRUE(pumpUntil([&] { return !main.movieCalls().empty(); }));
    // Not taking messages for a while: the next tick blocks in its send to this thread.
    Sleep(50);
    TimerModule::instance().releaseMethods();
    EXPECT_EQ(TimerModule::instance().timerCount(), 0u);
    EXPECT_TRUE(TimerModule::instance().methods.empty());
    const std::size_t mainCalls = main.movieCalls().size();
    const std::size_t otherCalls = other.movieCalls().size();
    pumpFor(150);
    EXPECT_EQ(main.movieCalls().size(), mainCalls);
    EXPECT_EQ(other.movieCalls().size(), otherCalls);
    // The module works again once its methods are registered anew.
    ASSERT_TRUE(TimerModule::instance().registerMethods());
    call(L"start", {L"9", L"10", L"false"});
    ASSERT_TRUE(pumpUntil([&] { return main.movieCalls().size() >= mainCalls + 2; }));
}

// What a movie's handler does from inside its timer's tick. Each of these reaches the release of
// the timer whose tick is being delivered, further down this thread's stack.
struct InTickAction {
    const char* name;
    std::function<void()> action;
    // Whether the same id keeps ticking (from count 0 each time) after the action.
    bool ticksAgain;
};

// Catches the hang of a timer released from inside its own tick: the release waited for the
// running tick, whose timer thread waited for this thread to return from the delivery.
TEST_F(TimerModuleTest, HandlersMayReleaseTheirOwnTimer) {
    const std::vector<InTickAction> cases = {
        {"re-arm one-shot",
         [this] {
             call(L"start", {L"12", L"5", L"false"});
         },
         true},
        {"re-arm periodic",
         [this] {
             call(L"start", {L"12", L"5", L"true"});
         },
         true},
        {"stopAll", [this] { call(L"stopAll"); }, false},
        {"release the module",
         [] {
             TimerModule::instance().releaseMethods();
             TimerModule::instance().registerMethods();
         },
         false},
        {"close the form", [] { vz::test::testForms(ModuleRegistry::instance()).remove(0); }, false},
    };
    for (const InTickAction& c : cases) {
        SCOPED_TRACE(c.name);
        main.calls.clear();
        vz::test::testForms(ModuleRegistry::instance()).add(0, &main);
        int handlerCalls = 0;
        // The counts of the first four handler calls: the last re-armed periodic timer keeps
        // ticking while the test's wait handles what is queued, so later calls count on.
        std::vector<std::wstring> firstCounts;
        main.onCall = [&](const Call& made) {
            if (made.arguments.size() == 2 && made.arguments[0] == L"onAppTimer12") {
                if (++handlerCalls <= 4) {
                    firstCounts.push_back(made.arguments[1]);
                }
                if (handlerCalls <= 3) {
                    c.action();
                }
            }
        };
        call(L"start", {L"12", L"5", L"true"});
        if (c.ticksAgain) {
            ASSERT_TRUE(pumpUntil([&] { return handlerCalls >= 4; }, 5000));
            main.onCall = nullptr;
            call(L"stop", {L"12"});
            // Every re-armed timer is a new one: its count starts again from 0.
            EXPECT_EQ(firstCounts, std::vector<std::wstring>(4, L"0"));
        } else {
            ASSERT_TRUE(pumpUntil([&] { return handlerCalls >= 1; }, 5000));
            pumpFor(100);
            EXPECT_EQ(handlerCalls, 1);
            main.onCall = nullptr;
            call(L"stop", {L"12"});
        }
        // The module still works: a new timer ticks.
        vz::test::testForms(ModuleRegistry::instance()).add(0, &main);
        const std::size_t before = main.movieCalls().size();
        call(L"start", {L"13", L"5", L"false"});
        ASSERT_TRUE(pumpUntil([&] { return main.movieCalls().size() >= before + 2; }, 5000));
    }
}

} // namespace
