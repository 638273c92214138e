// Dragging a form with the mouse through its player window, in each button mode and for windowed
// and transparent forms: the window moves by exactly the cursor's travel, the release ends the
// drag and gives the capture back, and the modes that do not drag leave the window alone.
#include "tests/support/message_box_driver.h"
#include "window_test_fixture.h"

#include <windowsx.h>

#include <vector>

namespace vz {
namespace {

struct Button {
    UINT down;
    UINT up;
    WPARAM held;
};
constexpr Button kLeft{WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON};
constexpr Button kMiddle{WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON};
constexpr Button kRight{WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON};

class FormDragTest : public test::FormWindowFixture {
protected:
    Form* make(WindowType type, ButtonMode left, ButtonMode middle, ButtonMode right) {
        FormSettings s = test::formSettings(100, 90, 200, 150);
        s.name = L"dragged";
        s.windowType = type;
        s.leftButton = left;
        s.middleButton = middle;
        s.rightButton = right;
        return create(1, s);
    }
    // The window whose procedure sees the player's mouse messages.
    HWND mouseWindow(Form* form) {
        return form->transparent ? form->playerWindow() : player.innerWindow(form->playerWindow());
    }
    // A mouse message at the screen point, in the receiving window's coordinates as the system
    // gives them (relative to where the window is now).
    static LRESULT sendAt(HWND window, UINT message, WPARAM keys, POINT screen) {
        RECT r{};
        GetWindowRect(window, &r);
        return SendMessageW(window, message, keys, MAKELPARAM(screen.x - r.left, screen.y - r.top));
    }
    static POINT topLeft(Form* form) {
        RECT r{};
        GetWindowRect(form->getWindow(), &r);
        return POINT{r.left, r.top};
    }
};

// Catches a drag that lags or overshoots the cursor, a mode that does not drag or drags when it
// must not, a release that leaves the drag running or the mouse captured, and the send-mode drag
// of an armed form losing its moves.
TEST_F(FormDragTest, TheWindowFollowsTheCursorExactly) {
    struct Case {
        const char* what;
        WindowType type;
        ButtonMode left, middle, right;
        Button button;
        bool armFirst; // startDrag before the press
        bool moves;
        bool armedAfter;
    };
    using M = ButtonMode;
    const Case cases[] = {
        {"left in drag mode", WindowType::Normal, M::Drag, M::Send, M::Send, kLeft, false, true, false},
        {"middle in drag mode", WindowType::Normal, M::Send, M::Drag, M::Send, kMiddle, false, true, false},
        {"right in drag mode", WindowType::Normal, M::Send, M::Send, M::Drag, kRight, false, true, false},
        {"left in send mode, armed", WindowType::Normal, M::Send, M::Send, M::Send, kLeft, true, true, true},
        {"left in send mode, not armed", WindowType::Normal, M::Send, M::Send, M::Send, kLeft, false, false,
         false},
        {"left ignored", WindowType::Normal, M::Ignore, M::Send, M::Send, kLeft, false, false, false},
        {"left ignored, armed", WindowType::Normal, M::Ignore, M::Send, M::Send, kLeft, true, false, true},
        {"transparent, left in drag mode", WindowType::Transparent, M::Drag, M::Send, M::Send, kLeft, false,
         true, false},
        {"transparent, send mode, armed", WindowType::Transparent, M::Send, M::Send, M::Send, kLeft, true,
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form* form = make(c.type, c.left, c.middle, c.right);
        ASSERT_NE(form, nullptr);
        HWND target = mouseWindow(form);
        ASSERT_NE(target, nullptr);
        if (c.armFirst) {
            FormInterface& f = *form;
            f.startDrag();
        }
        const POINT start = topLeft(form);
        POINT cursor{start.x + 30, start.y + 20};
        sendAt(target, c.button.down, c.button.held, cursor);
        // Steps of all sizes, back and forth, larger than the window itself.
        const POINT steps[] = {{5, 3}, {40, -12}, {-7, 25}, {260, 180}, {1, 1}};
        POINT travel{0, 0};
        for (const POINT& step : steps) {
            cursor.x += step.x;
            cursor.y += step.y;
            travel.x += step.x;
            travel.y += step.y;
            sendAt(target, WM_MOUSEMOVE, c.button.held, cursor);
            const POINT now = topLeft(form);
            if (c.moves) {
                EXPECT_EQ(now.x - start.x, travel.x);
                EXPECT_EQ(now.y - start.y, travel.y);
            } else {
                EXPECT_EQ(now.x, start.x);
                EXPECT_EQ(now.y, start.y);
            }
        }
        if (c.moves) {
            // Held where the drag handling sees the moves and the release.
            EXPECT_EQ(GetCapture(), target);
        }
        sendAt(target, c.button.up, 0, cursor);
        EXPECT_NE(GetCapture(), target);
        EXPECT_EQ(form->dragArmed(), c.armedAfter);
        // After the release the cursor moves alone (the right button's release in drag mode
        // disarms, which ends the drag as well).
        const POINT released = topLeft(form);
        cursor.x += 50;
        sendAt(target, WM_MOUSEMOVE, 0, cursor);
        const POINT after = topLeft(form);
        EXPECT_EQ(after.x, released.x);
        EXPECT_EQ(after.y, released.y);
        forms.clear();
    }
}

// Catches a drag that stays under way once the mouse capture is gone before the release (another
// window took it, the system cancelled the mode as it does for a box or a menu, a real message box
// opened in the middle of the drag): the form then follows a cursor with no button held. Also
// catches an armed send-mode form disarmed by the loss, and a drag that cannot start again.
TEST_F(FormDragTest, ADragEndsWhenItLosesTheMouseCapture) {
    struct Case {
        const char* what;
        WindowType type;
        ButtonMode left;
        bool armFirst;
        bool armedAfter;
    };
    using M = ButtonMode;
    const Case cases[] = {
        {"drag mode", WindowType::Normal, M::Drag, false, false},
        {"send mode, armed", WindowType::Normal, M::Send, true, true},
        {"transparent, drag mode", WindowType::Transparent, M::Drag, false, false},
        {"transparent, send mode, armed", WindowType::Transparent, M::Send, true, true},
    };
    enum class Loss { AnotherWindowTakesIt, ModeCancelled, MessageBox };
    const struct {
        const char* what;
        Loss loss;
    } losses[] = {
        {"another window takes the capture", Loss::AnotherWindowTakesIt},
        {"the system cancels the mode", Loss::ModeCancelled},
        {"a message box opens", Loss::MessageBox},
    };
    UniqueWindow other(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                       GetModuleHandleW(nullptr), nullptr));
    ASSERT_TRUE(other);
    for (const Case& c : cases) {
        for (const auto& loss : losses) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << loss.what);
            Form* form = make(c.type, c.left, M::Send, M::Send);
            ASSERT_NE(form, nullptr);
            FormInterface& f = *form;
            HWND target = mouseWindow(form);
            if (c.armFirst) {
                f.startDrag();
            }
            const POINT start = topLeft(form);
            POINT cursor{start.x + 30, start.y + 20};
            sendAt(target, WM_LBUTTONDOWN, MK_LBUTTON, cursor);
            cursor.x += 11;
            sendAt(target, WM_MOUSEMOVE, MK_LBUTTON, cursor);
            ASSERT_EQ(topLeft(form).x - start.x, 11) << "the drag runs";
            ASSERT_EQ(GetCapture(), target);

            switch (loss.loss) {
            case Loss::AnotherWindowTakesIt:
                SetCapture(other.get());
                break;
            case Loss::ModeCancelled:
                SendMessageW(form->getWindow(), WM_CANCELMODE, 0, 0);
                break;
            case Loss::MessageBox: {
                test::BoxDriver driver(L"drag interrupted", IDOK);
                MessageBoxW(form->getWindow(), L"in the middle of a drag", L"drag interrupted", MB_OK);
                EXPECT_FALSE(driver.seen().buttons.empty()) << "the box was shown and answered";
                break;
            }
            }
            EXPECT_FALSE(form->dragActive());
            EXPECT_EQ(form->dragArmed(), c.armedAfter);
            EXPECT_NE(GetCapture(), target);
            ReleaseCapture();

            // The cursor moves on with no button held: the form stays where the drag left it.
            const POINT left = topLeft(form);
            cursor.x += 40;
            cursor.y += 25;
            sendAt(target, WM_MOUSEMOVE, 0, cursor);
            EXPECT_EQ(topLeft(form).x, left.x);
            EXPECT_EQ(topLeft(form).y, left.y);

            // And the next press drags again.
            sendAt(target, WM_LBUTTONDOWN, MK_LBUTTON, cursor);
            cursor.x += 13;
            sendAt(target, WM_MOUSEMOVE, MK_LBUTTON, cursor);
            sendAt(target, WM_LBUTTONUP, 0, cursor);
            EXPECT_EQ(topLeft(form).x - left.x, 13);
            EXPECT_NE(GetCapture(), target);
            forms.clear();
        }
    }
}

// Catches a button message that reaches the player when its mode swallows it, or that is
// swallowed when the player should get it: in send mode every button goes on; in ignore mode
// none but the right button's release (which also opens the context menu); in drag mode none.
TEST_F(FormDragTest, ButtonMessagesReachThePlayerAsTheirModeSays) {
    using M = ButtonMode;
    struct Case {
        M mode;
        Button button;
        bool downPassed;
        bool upPassed;
    };
    const Case cases[] = {
        {M::Send, kLeft, true, true},       {M::Send, kMiddle, true, true},
        {M::Send, kRight, true, true},      {M::Ignore, kLeft, false, false},
        {M::Ignore, kMiddle, false, false}, {M::Ignore, kRight, false, true},
        {M::Drag, kLeft, false, false},     {M::Drag, kMiddle, false, false},
        {M::Drag, kRight, false, false},
    };
    for (WindowType type : {WindowType::Normal, WindowType::Transparent}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << (type == WindowType::Normal ? "windowed" : "transparent") << ", mode "
                         << static_cast<int>(c.mode) << ", button message " << c.button.down);
            const M left = c.button.down == WM_LBUTTONDOWN ? c.mode : M::Send;
            const M middle = c.button.down == WM_MBUTTONDOWN ? c.mode : M::Send;
            const M right = c.button.down == WM_RBUTTONDOWN ? c.mode : M::Send;
            Form* form = make(type, left, middle, right);
            ASSERT_NE(form, nullptr);
            HWND target = mouseWindow(form);
            const POINT at{topLeft(form).x + 20, topLeft(form).y + 20};
            player.buttonsSeen.clear();
            sendAt(target, c.button.down, c.button.held, at);
            sendAt(target, c.button.up, 0, at);
            std::vector<UINT> expected;
            if (c.downPassed) {
                expected.push_back(c.button.down);
            }
            if (c.upPassed) {
                expected.push_back(c.button.up);
            }
            EXPECT_EQ(player.buttonsSeen, expected);
            // Double clicks always reach the player.
            player.buttonsSeen.clear();
            sendAt(target, c.button.down + 2, c.button.held, at);
            EXPECT_EQ(player.buttonsSeen, std::vector<UINT>{c.button.down + 2});
            forms.clear();
        }
    }
}

// Catches the run-time button operations being ignored, or an unknown keyword changing the mode.
TEST_F(FormDragTest, ButtonOperationsChangeTheModes) {
    Form* form = make(WindowType::Normal, ButtonMode::Send, ButtonMode::Send, ButtonMode::Send);
    ASSERT_NE(form, nullptr);
    FormInterface& f = *form;
    f.setMiddleMouseButton(L"drag");
    f.setMiddleMouseButton(L"Drag"); // exact keywords only: stays "drag"
    HWND target = mouseWindow(form);
    const POINT start = topLeft(form);
    POINT cursor{start.x + 10, start.y + 10};
    sendAt(target, WM_MBUTTONDOWN, MK_MBUTTON, cursor);
    cursor.x += 17;
    sendAt(target, WM_MOUSEMOVE, MK_MBUTTON, cursor);
    sendAt(target, WM_MBUTTONUP, 0, cursor);
    EXPECT_EQ(topLeft(form).x - start.x, 17);

    // The right button: swallowed once "ignore", reaching the player again once "send"; an unknown
    // keyword keeps the mode.
    struct Step {
        const wchar_t* keyword;
        bool reachesPlayer;
    };
    for (const Step& step : {Step{L"ignore", false}, Step{L"Send", false}, Step{L"send", true}}) {
        f.setRightMouseButton(step.keyword);
        player.buttonsSeen.clear();
        sendAt(target, WM_RBUTTONDOWN, MK_RBUTTON, cursor);
        EXPECT_EQ(!player.buttonsSeen.empty(), step.reachesPlayer) << static_cast<const void*>(step.keyword);
    }
    // The left button in drag mode: a press arms and the release disarms.
    f.setLeftMouseButton(L"drag");
    sendAt(target, WM_LBUTTONDOWN, MK_LBUTTON, cursor);
    EXPECT_TRUE(form->dragArmed());
    sendAt(target, WM_LBUTTONUP, 0, cursor);
    EXPECT_FALSE(form->dragArmed());
}

} // namespace
} // namespace vz
