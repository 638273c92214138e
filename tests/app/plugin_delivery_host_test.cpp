// The host plug-ins deliver movie calls and events through: queued on any thread, carried out on
// the thread that opened it, into whatever form has the id when the delivery runs.
#include "app/plugin_delivery_host.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "modules/module_registry.h"
#include "tests/support/fake_form.h"
#include "tests/support/test_form_directory.h"

namespace vz {
namespace {

using test::Call;

// Carries out whatever this thread's queue holds.
void takeMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&message);
    }
}

Call movieCall(const std::wstring& function, const std::wstring& arguments, const std::wstring& delimiter) {
    return Call{L"callMovieFunction", {function, arguments, delimiter}};
}

// A structured event as the runtime's own events arrive: the movie variable, on both routes.
Call eventVariable(const std::wstring& joinedFields) {
    return Call{L"setCallFunctionVariable", {L"pelk.__dispatchEvent", joinedFields}};
}

class PluginDeliveryHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::testForms(registry).add(7, &form);
        test::testForms(registry).add(8, &other);
    }
    void TearDown() override { test::testForms(registry).clear(); }

    ModuleRegistry registry;
    test::FakeForm form{7, L"main"};
    test::FakeForm other{8, L"second"};
    PluginDeliveryHost host{registry};
};

// Catches deliveries asked for while the plug-ins are being loaded (before the window exists)
// being refused or lost, or carried out before the window is there to take them.
TEST_F(PluginDeliveryHostTest, DeliveriesQueuedBeforeOpeningRunOnceItIsOpen) {
    EXPECT_FALSE(host.isOpen());
    EXPECT_TRUE(host.postMovieCall(7, L"onLoaded", L"a|b", L"|"));
    EXPECT_TRUE(host.postEvent(7, L"ready"));
    takeMessages();
    EXPECT_TRUE(form.calls.empty());

    ASSERT_TRUE(host.open(GetModuleHandleW(nullptr)));
    EXPECT_TRUE(host.isOpen());
    takeMessages();
    EXPECT_EQ(form.calls, (std::vector<Call>{movieCall(L"onLoaded", L"a|b", L"|"), eventVariable(L"ready")}));
    takeMessages();
    EXPECT_EQ(form.calls.size(), 2u) << "a delivery carried out twice";
}

// Catches deliveries asked for on another thread (a plug-in's tick) being carried out there, out of
// order, or lost when several come before the window is woken.
TEST_F(PluginDeliveryHostTest, DeliveriesFromAnotherThreadRunInOrderOnTheOpeningThread) {
    ASSERT_TRUE(host.open(GetModuleHandleW(nullptr)));
    std::vector<DWORD> threads;
    form.onCall = [&](const Call&) { threads.push_back(GetCurrentThreadId()); };
    std::thread poster([&] {
        for (int i = 0; i < 3; ++i) {
            host.postMovieCall(7, L"onTick", std::to_wstring(i), L",");
        }
    });
    poster.join();
    takeMessages();
    EXPECT_EQ(form.calls,
              (std::vector<Call>{movieCall(L"onTick", L"0", L","), movieCall(L"onTick", L"1", L","),
                                 movieCall(L"onTick", L"2", L",")}));
    EXPECT_EQ(threads, (std::vector<DWORD>(3, GetCurrentThreadId())));
}

// Catches a delivery into a form that has gone (a crash in the runtime), and a delivery that
// posts another from inside its own movie call (a handler calling back into the plug-in) being
// lost or hanging the queue.
TEST_F(PluginDeliveryHostTest, GoneFormsAreSkippedAndDeliveriesMayAskForMore) {
    ASSERT_TRUE(host.open(GetModuleHandleW(nullptr)));
    host.postMovieCall(8, L"gone", L"", L",");
    host.postMovieCall(7, L"first", L"", L",");
    test::testForms(registry).remove(8);
    bool askedAgain = false;
    form.onCall = [&](const Call&) {
        if (!askedAgain) {
            askedAgain = true;
            EXPECT_TRUE(host.postMovieCall(7, L"again", L"", L","));
        }
    };
    takeMessages();
    EXPECT_TRUE(other.calls.empty());
    EXPECT_EQ(form.calls,
              (std::vector<Call>{movieCall(L"first", L"", L","), movieCall(L"again", L"", L",")}));
}

// Catches deliveries queued when the forms are going being carried out after all, or new ones
// being taken once the host is closed.
TEST_F(PluginDeliveryHostTest, ClosingDropsTheQueueAndRefusesMore) {
    ASSERT_TRUE(host.open(GetModuleHandleW(nullptr)));
    host.postMovieCall(7, L"late", L"", L",");
    host.close();
    EXPECT_FALSE(host.isOpen());
    EXPECT_FALSE(host.postMovieCall(7, L"later", L"", L","));
    EXPECT_FALSE(host.postEvent(7, L"later"));
    takeMessages();
    EXPECT_TRUE(form.calls.empty());

    // Closed before it was ever opened: nothing queued is carried out by a later open either.
    PluginDeliveryHost unopened{registry};
    unopened.postMovieCall(7, L"never", L"", L",");
    unopened.close();
    EXPECT_FALSE(unopened.postMovieCall(7, L"never", L"", L","));
    ASSERT_TRUE(unopened.open(GetModuleHandleW(nullptr)));
    takeMessages();
    EXPECT_TRUE(form.calls.empty());
}

// Catches a plug-in's event sent to a direct-route (version 9 and later) movie as a CallFunction
// of pelk.__dispatchEvent, which no such movie defines: the runtime's own events set the movie
// variable on both routes, and so must these. A movie call keeps its own route.
TEST_F(PluginDeliveryHostTest, EventsTakeTheRuntimesOwnRouteOnBothKindsOfForm) {
    ASSERT_TRUE(host.open(GetModuleHandleW(nullptr)));
    const std::wstring event = L"Progress{}Extensions.Zip{}{}done<{z}>40<{!z!}>total<{z}>100";
    const std::wstring joined = L"Progress!}}v{}!Extensions.Zip!}}v{}!!}}v{}!done<{z}>40<{!z!}>total<{z}>100";
    for (const bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "version-9 form" : "bridge form");
        form.calls.clear();
        form.flash9Ready = direct;
        EXPECT_TRUE(host.postEvent(7, event));
        EXPECT_TRUE(host.postMovieCall(7, L"onPlain", L"x", L","));
        takeMessages();
        EXPECT_EQ(form.calls, (std::vector<Call>{eventVariable(joined), movieCall(L"onPlain", L"x", L",")}));
    }
}

// Catches deliveries queued on another thread overtaking the rest of a batch when a movie handler
// inside the batch runs a modal loop (a message box): the loop takes the new wake-up, and a
// batch set aside would let the later deliveries run first. Also catches the rest of the batch
// held back until the loop ends (a modal form fed by a plug-in would then never hear from it).
TEST_F(PluginDeliveryHostTest, AModalLoopInsideADeliveryKeepsTheOrder) {
    ASSERT_TRUE(host.open(GetModuleHandleW(nullptr)));
    std::vector<std::wstring> order;
    std::vector<std::wstring> seenInsideTheLoop;
    bool inLoop = false;
    form.onCall = [&](const Call& call) {
        const std::wstring what = call.arguments[0] + L":" + call.arguments[1];
        order.push_back(what);
        if (inLoop) {
            seenInsideTheLoop.push_back(what);
        }
        if (what == L"onTick:0") {
            // The handler opens its "message box": more deliveries come from the plug-in's thread
            // meanwhile, and the box's loop takes messages until it is closed.
            std::thread poster([&] {
                for (int i = 3; i < 6; ++i) {
                    host.postMovieCall(7, L"onTick", std::to_wstring(i), L",");
                }
            });
            poster.join();
            inLoop = true;
            takeMessages();
            inLoop = false;
        }
    };
    std::thread poster([&] {
        for (int i = 0; i < 3; ++i) {
            host.postMovieCall(7, L"onTick", std::to_wstring(i), L",");
        }
    });
    poster.join();
    takeMessages();
    EXPECT_EQ(order, (std::vector<std::wstring>{L"onTick:0", L"onTick:1", L"onTick:2", L"onTick:3",
                                                L"onTick:4", L"onTick:5"}));
    EXPECT_EQ(seenInsideTheLoop,
              (std::vector<std::wstring>{L"onTick:1", L"onTick:2", L"onTick:3", L"onTick:4", L"onTick:5"}));
    takeMessages();
    EXPECT_EQ(order.size(), 6u) << "a delivery carried out twice";
}

} // namespace
} // namespace vz
