// Screensaver mode end to end: packed screen savers started as Windows starts them (/s, /p HWND,
// /c), watched from outside. The preview's parent is a window of this test; input is injected
// with SendInput.
#include "tests/support/message_pump.h"
#include "tests/support/runtime_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vz::test {
namespace {

constexpr DWORD kStartUpFailed = 0xFFFFFFFFu;

fs::path saver(const wchar_t* name) {
    return packedApp(name);
}

// A plain top-level window of this test: the settings dialog's preview area stands in.
class ParentWindow {
public:
    ParentWindow(int clientWidth, int clientHeight) {
        static const wchar_t* className = [] {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = DefWindowProcW;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"VzPreviewParent";
            RegisterClassW(&windowClass);
            return L"VzPreviewParent";
        }();
        RECT r{0, 0, clientWidth, clientHeight};
        AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
        window_ = CreateWindowExW(0, className, L"preview parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                                  r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    }
    ~ParentWindow() { destroy(); }
    ParentWindow(const ParentWindow&) = delete;
    ParentWindow& operator=(const ParentWindow&) = delete;

    HWND get() const { return window_; }
    std::wstring number() const { return std::to_wstring(reinterpret_cast<std::uintptr_t>(window_)); }
    void destroy() {
        if (window_) {
            DestroyWindow(window_);
            window_ = nullptr;
        }
    }

private:
    HWND window_ = nullptr;
};

BOOL CALLBACK collectFormChild(HWND w, LPARAM p) {
    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 64);
    if (std::wstring(cls) == kFormWindowClassName) {
        *reinterpret_cast<HWND*>(p) = w;
        return FALSE;
    }
    return TRUE;
}

HWND formChildOf(HWND parent) {
    HWND found = nullptr;
    EnumChildWindows(parent, collectFormChild, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Waits for the trace line while pumping this thread's messages (a parent window of ours must
// answer the runtime's messages meanwhile).
bool pumpUntilTrace(const RuntimeProcess& process, const std::string& text, int timeoutMs) {
    return pumpUntil(
               [&] {
                   return process.transcript().find("trace", "text", text).has_value() || !process.running();
               },
               timeoutMs) &&
           process.transcript().find("trace", "text", text).has_value();
}

std::optional<DWORD> pumpUntilExit(const RuntimeProcess& process, int timeoutMs) {
    pumpUntil([&] { return !process.running(); }, timeoutMs);
    return process.waitForExit(0);
}

void moveCursorTo(int x, int y) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof(INPUT));
}

void pressKey(WORD key) {
    INPUT inputs[2]{};
    inputs[0].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = key;
    inputs[1] = inputs[0];
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
}

enum class Input { Key, MouseMove };

void inject(Input input) {
    if (input == Input::Key) {
        pressKey(VK_SPACE);
        return;
    }
    // The first movement only marks where the cursor was; the next ones move in both axes.
    for (const POINT p : {POINT{100, 100}, POINT{300, 250}, POINT{180, 400}}) {
        moveCursorTo(p.x, p.y);
        Sleep(150);
    }
}

// Catches a screen saver that ignores its options (ends on the wrong input, or never), ends with
// an error code, is not on top of everything, leaves a taskbar button or a part of the screen
// uncovered.
TEST(ScreensaverEndToEnd, RunningEndsOnTheInputItsOptionsCount) {
    struct Case {
        const wchar_t* project;
        const wchar_t* arguments;
        const wchar_t* caption;
        Input ignored;
        Input ends;
    };
    const Case cases[] = {
        // Default options: a mouse movement ends it, a key does not.
        {L"saver_mouse", L"-S", L"mouse saver", Input::Key, Input::MouseMove},
        // keyPressExits true, mouseMoveExits false.
        {L"saver_keys", L"/s", L"key saver", Input::MouseMove, Input::Key},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.project);
        const fs::path app = saver(c.project);
        ASSERT_FALSE(app.empty()) << "the test's environment names the packed project";
        RuntimeProcess process(app, RuntimeProcess::Options{{}, c.arguments});
        ASSERT_TRUE(process.started()) << process.startError();
        ASSERT_TRUE(pumpUntilTrace(process, "saver movie", 60000)) << process.transcript().text();
        const HWND form = process.waitForForm(c.caption, 10000);
        ASSERT_NE(form, nullptr) << process.transcript().text();

        RECT rect{};
        GetWindowRect(form, &rect);
        EXPECT_EQ(rect.left, GetSystemMetrics(SM_XVIRTUALSCREEN));
        EXPECT_EQ(rect.top, GetSystemMetrics(SM_YVIRTUALSCREEN));
        EXPECT_EQ(rect.right - rect.left, GetSystemMetrics(SM_CXVIRTUALSCREEN));
        EXPECT_EQ(rect.bottom - rect.top, GetSystemMetrics(SM_CYVIRTUALSCREEN));
        const LONG_PTR exStyle = GetWindowLongPtrW(form, GWL_EXSTYLE);
        EXPECT_NE(exStyle & WS_EX_TOPMOST, 0) << "on top of other windows";
        EXPECT_NE(exStyle & WS_EX_TOOLWINDOW, 0) << "no taskbar button";
        EXPECT_EQ(GetWindowLongPtrW(form, GWL_STYLE) & WS_CAPTION, 0);

        SetForegroundWindow(form);
        pumpFor(300);
        inject(c.ignored);
        pumpFor(1500);
        EXPECT_TRUE(process.running()) << "ended on input its options do not count\n"
                                       << process.transcript().text();

        inject(c.ends);
        const std::optional<DWORD> code = pumpUntilExit(process, 20000);
        ASSERT_TRUE(code.has_value()) << "did not end on input\n" << process.transcript().text();
        EXPECT_EQ(*code, 0u);
        EXPECT_TRUE(process.runtimeFolders().empty());
    }
}

// Catches a preview that opens its own window instead of drawing into the settings dialog, does
// not fill the parent's client area, plays the full movie although a second one exists, ends on
// input, or outlives the dialog.
TEST(ScreensaverEndToEnd, PreviewIsAChildOfTheGivenWindowAndEndsWithIt) {
    struct Case {
        const wchar_t* project;
        const wchar_t* argumentsBeforeWindow;
        const char* movieTrace;
    };
    const Case cases[] = {
        {L"saver_mouse", L"/p ", "preview movie"},
        // No second movie: the movie itself plays in the preview.
        {L"saver_keys", L"/P:", "saver movie"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.project);
        ParentWindow parent(152, 112);
        ASSERT_NE(parent.get(), nullptr);
        RuntimeProcess process(saver(c.project),
                               RuntimeProcess::Options{{}, c.argumentsBeforeWindow + parent.number()});
        ASSERT_TRUE(process.started()) << process.startError();
        ASSERT_TRUE(pumpUntilTrace(process, c.movieTrace, 60000)) << process.transcript().text();

        HWND child = nullptr;
        pumpUntil([&] { return (child = formChildOf(parent.get())) != nullptr; }, 5000);
        ASSERT_NE(child, nullptr) << "the form is a child of the preview window";
        EXPECT_NE(GetWindowLongPtrW(child, GWL_STYLE) & WS_CHILD, 0);
        RECT client{};
        GetClientRect(parent.get(), &client);
        RECT rect{};
        GetWindowRect(child, &rect);
        EXPECT_EQ(rect.right - rect.left, client.right);
        EXPECT_EQ(rect.bottom - rect.top, client.bottom);
        EXPECT_TRUE(process.visibleForms().empty()) << "no top-level window of its own";

        // Input over the preview does nothing.
        SetForegroundWindow(parent.get());
        inject(Input::Key);
        POINT corner{0, 0};
        ClientToScreen(parent.get(), &corner);
        moveCursorTo(corner.x + 10, corner.y + 10);
        pumpFor(200);
        moveCursorTo(corner.x + 60, corner.y + 50);
        pumpFor(1000);
        EXPECT_TRUE(process.running());

        parent.destroy();
        const std::optional<DWORD> code = pumpUntilExit(process, 20000);
        ASSERT_TRUE(code.has_value()) << "the preview outlived its window\n" << process.transcript().text();
        EXPECT_EQ(*code, 0u);
    }
}

// Catches options that start the screen saver, a box without the owner Windows gave, and an
// exit code other than 0 after it.
TEST(ScreensaverEndToEnd, ConfigureShowsTheBoxAndNeverTheForms) {
    ParentWindow owner(200, 100);
    for (const std::wstring& arguments : {std::wstring(L"/c"), L"/C:" + owner.number()}) {
        SCOPED_TRACE(testing::Message() << arguments.c_str());
        RuntimeProcess process(saver(L"saver_mouse"), RuntimeProcess::Options{{}, arguments});
        ASSERT_TRUE(process.started()) << process.startError();
        HWND box = nullptr;
        pumpUntil(
            [&] { return (box = findBox(process.id(), L"Mouse saver")) != nullptr || !process.running(); },
            60000);
        ASSERT_NE(box, nullptr) << "no options box";
        pumpFor(100);
        const BoxSeen seen = readBox(box);
        EXPECT_NE(seen.allText().find(L"no options"), std::wstring::npos) << seen.allText();
        if (arguments != L"/c") {
            EXPECT_EQ(seen.owner, owner.get());
        }
        EXPECT_TRUE(process.visibleForms().empty());
        EXPECT_TRUE(process.transcript().events("frame").empty()) << "no movie plays";
        pressButton(box, IDOK);
        const std::optional<DWORD> code = pumpUntilExit(process, 20000);
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, 0u);
    }
}

// Catches a malformed command line that runs the screen saver, opens a window, hangs or leaves
// its temporary folder behind.
TEST(ScreensaverEndToEnd, MalformedArgumentsEndCleanly) {
    for (const wchar_t* arguments : {L"/p", L"/p 0", L"/p notanumber", L"/p 4000000000", L"/x", L"/s:5"}) {
        SCOPED_TRACE(testing::Message() << arguments);
        RuntimeProcess process(saver(L"saver_mouse"), RuntimeProcess::Options{{}, arguments});
        ASSERT_TRUE(process.started()) << process.startError();
        const std::optional<DWORD> code = process.waitForExit(30000);
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, kStartUpFailed);
        EXPECT_TRUE(process.transcript().events("frame").empty());
        EXPECT_TRUE(process.runtimeFolders().empty());
    }
}

} // namespace
} // namespace vz::test
