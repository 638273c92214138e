// The drag tracker on its own: a plain pop-up window stands in for both the form window and the
// player window, and a recording form's drag slots call back into the tracker as the real form's do.
#include "forms/drag_tracker.h"
#include "platform/win_handles.h"
#include "tests/support/fake_form.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vz {
namespace {

// The form's drag slots: recorded, then the tracker's own part, as Form does it.
class DraggedForm final : public test::FakeForm {
public:
    DraggedForm() : FakeForm(1) {}
    void startDrag() override {
        FakeForm::startDrag();
        tracker.arm();
    }
    void stopDrag() override {
        FakeForm::stopDrag();
        tracker.disarm();
    }
    int slotCalls(const wchar_t* slot) const {
        return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                              [&](const test::Call& c) { return c.operation == slot; }));
    }
    DragTracker tracker{*this};
};

class DragTrackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.reset(CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, nullptr,
                                     nullptr, GetModuleHandleW(nullptr), nullptr));
        ASSERT_TRUE(window);
        form.window = window.get();
    }
    // A mouse message at the screen point, in the window's coordinates as it is now.
    LRESULT at(UINT message, int screenX, int screenY) {
        RECT r{};
        GetWindowRect(window.get(), &r);
        const LPARAM where = MAKELPARAM(screenX - r.left, screenY - r.top);
        if (message == WM_MOUSEMOVE) {
            form.tracker.onMouseMove(where);
            return 0;
        }
        return form.tracker.onButton(window.get(), message, where);
    }
    POINT topLeft() const {
        RECT r{};
        GetWindowRect(window.get(), &r);
        return POINT{r.left, r.top};
    }

    UniqueWindow window;
    DraggedForm form;
};

// Catches a mode that consumes the wrong messages (the player then misses its clicks, or gets the
// drag's), the right release swallowed in ignore mode (no context menu), an unknown stored mode
// not treated as ignore, and a right-button drag whose release ends the drag (it only disarms).
TEST_F(DragTrackerTest, EachModeConsumesItsButtonsMessages) {
    struct Case {
        ButtonMode mode;
        MouseButton button;
        UINT down;
        UINT up;
        bool downConsumed;
        bool upConsumed;
        bool activeAfter;
    };
    const Case cases[] = {
        {ButtonMode::Send, MouseButton::Left, WM_LBUTTONDOWN, WM_LBUTTONUP, false, false, false},
        {ButtonMode::Ignore, MouseButton::Left, WM_LBUTTONDOWN, WM_LBUTTONUP, true, true, false},
        {ButtonMode::Drag, MouseButton::Middle, WM_MBUTTONDOWN, WM_MBUTTONUP, true, true, false},
        {ButtonMode::Ignore, MouseButton::Right, WM_RBUTTONDOWN, WM_RBUTTONUP, true, false, false},
        {ButtonMode::Drag, MouseButton::Right, WM_RBUTTONDOWN, WM_RBUTTONUP, true, true, true},
        {static_cast<ButtonMode>(7), MouseButton::Middle, WM_MBUTTONDOWN, WM_MBUTTONUP, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        form.tracker.setMode(c.button, c.mode);
        EXPECT_EQ(at(c.down, 110, 110) != 0, c.downConsumed);
        EXPECT_EQ(at(c.up, 110, 110) != 0, c.upConsumed);
        EXPECT_EQ(form.tracker.active(), c.activeAfter);
        EXPECT_FALSE(form.tracker.armed());
        EXPECT_EQ(GetCapture(), nullptr);
        form.tracker.abandon();
    }
}

// Catches a window that drifts from the cursor (the press point must stay under it), a release
// that leaves the drag armed or the capture held, and a press that does not arm through the slot.
TEST_F(DragTrackerTest, DragModePressMovesTheWindowWithTheCursorUntilTheRelease) {
    form.tracker.setMode(MouseButton::Left, ButtonMode::Drag);
    at(WM_LBUTTONDOWN, 110, 120);
    EXPECT_EQ(form.slotCalls(L"startDrag"), 1);
    EXPECT_TRUE(form.tracker.active());
    EXPECT_EQ(GetCapture(), window.get());
    at(WM_MOUSEMOVE, 135, 110);
    EXPECT_EQ(topLeft().x, 125);
    EXPECT_EQ(topLeft().y, 90);
    at(WM_MOUSEMOVE, 100, 140);
    EXPECT_EQ(topLeft().x, 90);
    EXPECT_EQ(topLeft().y, 120);
    at(WM_LBUTTONUP, 100, 140);
    EXPECT_EQ(form.slotCalls(L"stopDrag"), 1);
    EXPECT_FALSE(form.tracker.active());
    EXPECT_EQ(GetCapture(), nullptr);
    at(WM_MOUSEMOVE, 160, 160);
    EXPECT_EQ(topLeft().x, 90) << "no drag after the release";
}

// Catches a drag that goes on after another window took the capture (the form would follow a
// cursor with no button held), and one that a capture change of its own making ends.
TEST_F(DragTrackerTest, CaptureTakenElsewhereAbandonsTheDrag) {
    form.tracker.setMode(MouseButton::Left, ButtonMode::Drag);
    at(WM_LBUTTONDOWN, 110, 110);
    // Moving the capture between our own holds is no loss.
    form.tracker.onCaptureChanged(window.get(), window.get());
    EXPECT_TRUE(form.tracker.active());
    UniqueWindow other(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                       GetModuleHandleW(nullptr), nullptr));
    form.tracker.onCaptureChanged(window.get(), other.get());
    EXPECT_FALSE(form.tracker.active());
    EXPECT_FALSE(form.tracker.armed()) << "a drag-mode press disarms at its end";
    const POINT before = topLeft();
    at(WM_MOUSEMOVE, 150, 150);
    EXPECT_EQ(topLeft().x, before.x);
}

// Catches a send-mode drag (armed by startDrag) that disarms at the release, as only a drag-mode
// press may, and keywords that change a mode they do not name.
TEST_F(DragTrackerTest, ArmedSendPressDragsAndStaysArmedAndKeywordsSetModes) {
    form.tracker.setModeKeyword(MouseButton::Left, L"send");
    form.tracker.setModeKeyword(MouseButton::Left, L"Drag");
    EXPECT_EQ(form.tracker.mode(MouseButton::Left), ButtonMode::Send) << "keywords are exact";
    form.startDrag();
    EXPECT_FALSE(at(WM_LBUTTONDOWN, 110, 110));
    at(WM_MOUSEMOVE, 120, 130);
    EXPECT_EQ(topLeft().x, 110);
    EXPECT_EQ(topLeft().y, 120);
    EXPECT_FALSE(at(WM_LBUTTONUP, 120, 130));
    EXPECT_FALSE(form.tracker.active());
    EXPECT_TRUE(form.tracker.armed());
    EXPECT_EQ(form.slotCalls(L"stopDrag"), 0);
    form.tracker.setModeKeyword(MouseButton::Right, L"drag");
    EXPECT_EQ(form.tracker.mode(MouseButton::Right), ButtonMode::Drag);
    EXPECT_EQ(form.tracker.mode(MouseButton::Middle), ButtonMode::Ignore);
}

} // namespace
} // namespace vz
