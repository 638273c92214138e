// The hidden message window: messages reach its callback on the window's thread, what the callback
// leaves goes to the default procedure, each kind hears what it should, and the owner may destroy
// it at any moment, from inside the callback too, without hearing from it again.
#include "platform/message_window.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vz {
namespace {

constexpr UINT kPing = WM_APP + 1;
constexpr UINT kNested = WM_APP + 2;
constexpr wchar_t kClass[] = L"VzMessageWindowTest";

struct Heard {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD thread = 0;
};

// Records the messages of the application's range and the teardown messages, which a callback must
// never hear; `answer` decides what it handles.
struct Recorder {
    std::vector<Heard> heard;
    bool heardTeardown = false;
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)> answer;

    MessageWindow::Callback callback() {
        return [this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
            if (message == WM_DESTROY || message == WM_NCDESTROY) {
                heardTeardown = true;
            }
            if (message < WM_APP) {
                return false;
            }
            heard.push_back(Heard{message, wParam, lParam, GetCurrentThreadId()});
            return answer ? answer(message, wParam, lParam, result) : false;
        };
    }
};

void takeMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&message);
    }
}

// Takes messages until `done` holds or about two seconds have passed.
bool takeMessagesUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        takeMessages();
    }
    return done();
}

std::wstring classOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// Catches a broadcast window made message-only (the end of the session would never reach it), a
// message-only window made top-level (every broadcast of the system would wake it), the class name
// not used, or a kind that is shown or has a taskbar button.
TEST(MessageWindow, EachKindHearsWhatItShould) {
    const UINT broadcast = RegisterWindowMessageW(L"VzMessageWindowTestBroadcast");
    ASSERT_NE(broadcast, 0u);
    Recorder onlyRecorder;
    Recorder topRecorder;
    MessageWindow messageOnly;
    MessageWindow topLevel;
    ASSERT_TRUE(messageOnly.create(L"VzMessageWindowTestOnly", onlyRecorder.callback()));
    ASSERT_TRUE(
        topLevel.create(L"VzMessageWindowTestTop", topRecorder.callback(), MessageWindow::Kind::broadcasts));

    struct Case {
        const char* name;
        MessageWindow& window;
        const wchar_t* className;
        HWND searchParent; // where FindWindowEx finds it
    };
    const Case cases[] = {
        {"message-only", messageOnly, L"VzMessageWindowTestOnly", HWND_MESSAGE},
        {"broadcasts", topLevel, L"VzMessageWindowTestTop", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.window);
        EXPECT_EQ(classOf(c.window.hwnd()), c.className);
        EXPECT_EQ(FindWindowExW(c.searchParent, nullptr, c.className, nullptr), c.window.hwnd());
        EXPECT_FALSE(IsWindowVisible(c.window.hwnd()));
    }
    EXPECT_TRUE(GetWindowLongPtrW(topLevel.hwnd(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);

    // Other programs' top-level windows ignore a message registered for this test alone.
    ASSERT_TRUE(PostMessageW(HWND_BROADCAST, broadcast, 5, 6));
    const auto heardBroadcast = [&](const Recorder& r) {
        for (const Heard& h : r.heard) {
            if (h.message == broadcast) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(takeMessagesUntil([&] { return heardBroadcast(topRecorder); }));
    takeMessages();
    EXPECT_FALSE(heardBroadcast(onlyRecorder));
}

// Catches messages that do not reach the callback or not with their parameters, a handled
// message's answer lost, a message the callback leaves swallowed instead of going to the default
// procedure, and messages from another thread handled there instead of on the window's own.
TEST(MessageWindow, MessagesReachTheCallbackOnTheWindowsThread) {
    Recorder recorder;
    recorder.answer = [](UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        if (message != kPing) {
            return false;
        }
        result = static_cast<LRESULT>(wParam + lParam);
        return true;
    };
    MessageWindow window;
    ASSERT_TRUE(window.create(kClass, recorder.callback()));

    EXPECT_EQ(SendMessageW(window.hwnd(), kPing, 40, 2), 42);
    // Left by the callback: the default procedure keeps the text.
    EXPECT_TRUE(SendMessageW(window.hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"kept")));
    wchar_t text[16] = {};
    GetWindowTextW(window.hwnd(), text, 16);
    EXPECT_STREQ(text, L"kept");
    EXPECT_EQ(SendMessageW(window.hwnd(), kNested, 1, 1), 0) << "a message the callback left was answered";

    LRESULT sentAnswer = 0;
    std::thread other([&] {
        HWND target = window.hwnd();
        PostMessageW(target, kPing, 7, 8);
        sentAnswer = SendMessageW(target, kPing, 100, 1); // waits until this thread takes it
    });
    const bool done = takeMessagesUntil([&] { return recorder.heard.size() >= 4; });
    other.join();
    ASSERT_TRUE(done);
    EXPECT_EQ(sentAnswer, 101);
    ASSERT_EQ(recorder.heard.size(), 4u);
    // The other thread's two in either order: a sent message overtakes posted ones.
    std::vector<std::pair<WPARAM, LPARAM>> parameters;
    for (const Heard& h : recorder.heard) {
        parameters.emplace_back(h.wParam, h.lParam);
    }
    std::sort(parameters.begin() + 2, parameters.end());
    EXPECT_EQ(parameters, (std::vector<std::pair<WPARAM, LPARAM>>{{40, 2}, {1, 1}, {7, 8}, {100, 1}}));
    for (const Heard& h : recorder.heard) {
        EXPECT_EQ(h.thread, GetCurrentThreadId());
    }
}

// Catches a callback that hears the teardown of its own window while its owner is being destroyed
// (the owner is half gone then), a crash or a lost answer when the callback destroys the window's
// owner (a handler closing its form), and messages still delivered after that.
TEST(MessageWindow, TheOwnerMayDestroyItFromInsideTheCallback) {
    struct Case {
        const char* name;
        // Sends or posts what ends the window; returns the answer the sender got.
        std::function<LRESULT(HWND)> drive;
        LRESULT expected;
    };
    const Case cases[] = {
        {"in a sent message", [](HWND w) { return SendMessageW(w, kPing, 0, 0); }, 17},
        // The nested message ends the owner; the outer one answers after it has gone.
        {"in a message nested in another", [](HWND w) { return SendMessageW(w, kNested, 0, 0); }, 23},
        {"in a posted message with another behind it",
         [](HWND w) {
             PostMessageW(w, kPing, 0, 0);
             PostMessageW(w, kPing, 1, 0);
             takeMessages();
             return LRESULT(17);
         },
         17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        auto owner = std::make_unique<MessageWindow>();
        recorder.answer = [&](UINT message, WPARAM, LPARAM, LRESULT& result) {
            if (message == kNested) {
                SendMessageW(owner->hwnd(), kPing, 0, 0);
                result = 23;
                return true;
            }
            owner.reset();
            result = 17;
            return true;
        };
        ASSERT_TRUE(owner->create(kClass, recorder.callback()));
        HWND handle = owner->hwnd();
        EXPECT_EQ(c.drive(handle), c.expected);
        EXPECT_FALSE(owner);
        EXPECT_FALSE(IsWindow(handle));
        EXPECT_FALSE(recorder.heardTeardown);
        takeMessages();
        const std::size_t heard = recorder.heard.size();
        EXPECT_EQ(heard, std::string(c.name).find("nested") != std::string::npos ? 2u : 1u);
    }
}

// Catches an object that keeps a handle destroyed by someone else (its destructor would destroy
// whatever window gets that handle next), a callback hearing that teardown, and a window that
// cannot be made again afterwards or that a second create leaves behind.
TEST(MessageWindow, DestroyedFromOutsideOrMadeAgain) {
    Recorder first;
    MessageWindow window;
    ASSERT_TRUE(window.create(kClass, first.callback()));
    HWND gone = window.hwnd();
    ASSERT_TRUE(DestroyWindow(gone));
    EXPECT_FALSE(window);
    EXPECT_EQ(window.hwnd(), nullptr);
    EXPECT_FALSE(first.heardTeardown);

    Recorder second;
    ASSERT_TRUE(window.create(kClass, second.callback()));
    HWND earlier = window.hwnd();
    Recorder third;
    ASSERT_TRUE(window.create(kClass, third.callback()));
    EXPECT_FALSE(IsWindow(earlier)) << "a second create left the first window";
    EXPECT_FALSE(second.heardTeardown);
    SendMessageW(window.hwnd(), kPing, 0, 0);
    EXPECT_TRUE(second.heard.empty());
    EXPECT_EQ(third.heard.size(), 1u);
    window.destroy();
    EXPECT_FALSE(window);
    EXPECT_FALSE(third.heardTeardown);
}

LRESULT CALLBACK foreignProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// Catches a callback kept for the whole class (the second window's messages reaching the first
// one's callback), and a class name that another window procedure holds taken over silently (our
// messages would go to that procedure and never reach the callback).
TEST(MessageWindow, EachWindowHasItsOwnCallbackAndNoForeignClassIsUsed) {
    Recorder a;
    Recorder b;
    MessageWindow first;
    MessageWindow second;
    ASSERT_TRUE(first.create(kClass, a.callback()));
    ASSERT_TRUE(second.create(kClass, b.callback()));
    SendMessageW(second.hwnd(), kPing, 2, 0);
    SendMessageW(first.hwnd(), kPing, 1, 0);
    ASSERT_EQ(a.heard.size(), 1u);
    ASSERT_EQ(b.heard.size(), 1u);
    EXPECT_EQ(a.heard[0].wParam, 1u);
    EXPECT_EQ(b.heard[0].wParam, 2u);

    WNDCLASSEXW foreign{};
    foreign.cbSize = sizeof(foreign);
    foreign.lpfnWndProc = &foreignProcedure;
    foreign.hInstance = GetModuleHandleW(nullptr);
    foreign.lpszClassName = L"VzMessageWindowTestForeign";
    ASSERT_TRUE(RegisterClassExW(&foreign) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
    Recorder c;
    MessageWindow refused;
    EXPECT_FALSE(refused.create(L"VzMessageWindowTestForeign", c.callback(), MessageWindow::Kind::messageOnly,
                                GetModuleHandleW(nullptr)));
    EXPECT_FALSE(refused);
    EXPECT_FALSE(refused.create(kClass, nullptr)) << "a window without a callback";
}

} // namespace
} // namespace vz
