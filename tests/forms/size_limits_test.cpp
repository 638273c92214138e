// Size limits on real form windows of every border style: a resize beyond the limits ends within
// them, a maximum below its minimum is raised to it, and the size handling settles after one
// correction even when a movie's handler resizes the window again from inside the events.
#include "tests/support/bmp_builder.h"
#include "window_test_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vz {
namespace {

// Counts the WM_SIZE messages sent to one window of this thread while it lives.
class SizeMessageCounter {
public:
    explicit SizeMessageCounter(HWND window) : window_(window) {
        current_ = this;
        hook_ = SetWindowsHookExW(WH_CALLWNDPROC, &SizeMessageCounter::onCall, nullptr, GetCurrentThreadId());
    }
    ~SizeMessageCounter() {
        UnhookWindowsHookEx(hook_);
        current_ = nullptr;
    }
    SizeMessageCounter(const SizeMessageCounter&) = delete;
    SizeMessageCounter& operator=(const SizeMessageCounter&) = delete;

    bool hooked() const { return hook_ != nullptr; }
    int count() const { return count_; }

private:
    static LRESULT CALLBACK onCall(int code, WPARAM wParam, LPARAM lParam) {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && current_ && message->hwnd == current_->window_ &&
            message->message == WM_SIZE) {
            ++current_->count_;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline SizeMessageCounter* current_ = nullptr;
    HWND window_;
    HHOOK hook_ = nullptr;
    int count_ = 0;
};

// An all-white mask: a shaped form whose region is its whole rectangle.
std::vector<std::uint8_t> wholeMask() {
    test::BmpRecipe s;
    s.width = 8;
    s.height = 8;
    s.bitsPerPixel = 24;
    s.pixels = std::vector<std::uint8_t>(test::bmpRowBytes(8, 24) * 8, 0xFF);
    return test::buildBmp(s);
}

class SizeLimitsTest : public test::FormWindowFixture {
protected:
    enum class Kind { Windowed, Shaped, Transparent, KioskMain };
    struct Style {
        const char* what;
        Kind kind;
        BorderStyle border;
        bool popupFrame;
    };

    Form* make(const Style& style) {
        FormSettings s = test::formSettings(60, 50, 240, 180);
        s.borderStyle = style.border;
        s.popupFrame = style.popupFrame;
        s.minimizeBox = s.maximizeBox = s.systemMenu = true;
        if (style.kind == Kind::Shaped) {
            s.windowType = WindowType::Shaped;
            s.maskImage = wholeMask();
        } else if (style.kind == Kind::Transparent) {
            s.windowType = WindowType::Transparent;
        }
        services.kiosk = style.kind == Kind::KioskMain;
        return create(style.kind == Kind::KioskMain ? 0 : 1, s);
    }

    // Every border style and kind of window; most of them have no sizing border, so nothing but
    // the form's own size handling keeps them within the limits.
    static std::vector<Style> styles() {
        return {
            {"standard", Kind::Windowed, BorderStyle::Standard, false},
            {"sizeable", Kind::Windowed, BorderStyle::SizeableStandard, false},
            {"tool", Kind::Windowed, BorderStyle::Tool, false},
            {"sizeable tool", Kind::Windowed, BorderStyle::SizeableTool, false},
            {"dialog", Kind::Windowed, BorderStyle::Dialog, false},
            {"no border", Kind::Windowed, BorderStyle::None, false},
            {"pop-up frame, standard", Kind::Windowed, BorderStyle::Standard, true},
            {"pop-up frame, sizeable", Kind::Windowed, BorderStyle::SizeableStandard, true},
            {"pop-up frame, dialog", Kind::Windowed, BorderStyle::Dialog, true},
            {"shaped", Kind::Shaped, BorderStyle::Standard, false},
            {"transparent", Kind::Transparent, BorderStyle::Standard, false},
            {"kiosk main form", Kind::KioskMain, BorderStyle::SizeableStandard, false},
        };
    }

    static SIZE sizeOf(Form* form) {
        RECT r{};
        GetWindowRect(form->getWindow(), &r);
        return SIZE{r.right - r.left, r.bottom - r.top};
    }
};

// Catches a maximum below its minimum kept as given (the size handling then moves the window to
// the minimum, the next size message to the maximum, and so on without end on a window without a
// sizing border), limits that do not hold after a resize, and a resize that takes more than the
// one correction.
TEST_F(SizeLimitsTest, AResizeEndsWithinTheLimitsAfterOneCorrection) {
    struct Limits {
        const char* what;
        const wchar_t* maxWidth;
        const wchar_t* maxHeight;
        const wchar_t* minWidth;
        const wchar_t* minHeight;
        SIZE small; // the window after a resize to 40 x 30
        SIZE large; // the window after a resize to 500 x 400
    };
    const Limits limits[] = {
        {"consistent", L"320", L"260", L"120", L"90", {120, 90}, {320, 260}},
        {"both maxima below their minima", L"150", L"100", L"300", L"200", {300, 200}, {300, 200}},
        {"the width's maximum below its minimum", L"150", L"260", L"300", L"90", {300, 90}, {300, 260}},
        {"the height's maximum below its minimum", L"320", L"100", L"120", L"200", {120, 200}, {320, 200}},
    };
    for (const Style& style : styles()) {
        Form* form = make(style);
        ASSERT_NE(form, nullptr) << style.what;
        FormInterface& slots = *form;
        // One form takes each set of limits in turn: each replaces the last.
        for (const Limits& l : limits) {
            SCOPED_TRACE(testing::Message() << style.what << ", " << l.what);
            slots.setSizeLimits(l.maxWidth, l.maxHeight, l.minWidth, l.minHeight);
            struct Resize {
                SIZE to;
                SIZE expected;
            };
            for (const Resize& resize : {Resize{{40, 30}, l.small}, Resize{{500, 400}, l.large}}) {
                SizeMessageCounter sizes(form->getWindow());
                ASSERT_TRUE(sizes.hooked());
                SetWindowPos(form->getWindow(), nullptr, 0, 0, resize.to.cx, resize.to.cy,
                             SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
                const SIZE now = sizeOf(form);
                EXPECT_EQ(now.cx, resize.expected.cx) << "resized to " << resize.to.cx;
                EXPECT_EQ(now.cy, resize.expected.cy) << "resized to " << resize.to.cy;
                // The resize's own size message, and the one of its correction.
                EXPECT_LE(sizes.count(), 2);
            }
        }
        forms.clear();
    }
}

// Catches the size handling and a movie recursing without end: the movie's resize handler puts
// its window back to a width below the limits each time, from inside the event, as a movie that
// keeps its own layout does. The correction's own size message must not correct again.
TEST_F(SizeLimitsTest, AHandlerThatResizesAgainCannotMakeTheCorrectionRecurse) {
    for (const Style& style : styles()) {
        SCOPED_TRACE(style.what);
        Form* form = make(style);
        ASSERT_NE(form, nullptr);
        FormInterface& slots = *form;
        slots.setSizeLimits(L"400", L"300", L"200", L"150");
        // The handler gives up after many rounds, so that the fault shows as a count, not a crash.
        int handlerRuns = 0;
        player.onSetVariable = [&](const std::wstring&, const std::wstring& value) {
            if (value.rfind(L"onFormResize", 0) == 0 && handlerRuns < 200) {
                ++handlerRuns;
                if (slots.getWidth() != 100) {
                    slots.setWidth(L"100");
                }
            }
        };
        SizeMessageCounter sizes(form->getWindow());
        SetWindowPos(form->getWindow(), nullptr, 0, 0, 260, 200, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
        player.onSetVariable = nullptr;
        EXPECT_LE(handlerRuns, 3);
        EXPECT_LE(sizes.count(), 5);
        forms.clear();
    }
}

} // namespace
} // namespace vz
