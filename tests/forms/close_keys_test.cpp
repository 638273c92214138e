// Escape and Alt+F4, which the form window and the player's subclassed window handle alike: the
// form's options decide, and a close from inside the player window's own procedure destroys
// that window only once the procedure has returned.
#include "tests/support/message_pump.h"
#include "window_test_fixture.h"

#include <vector>

namespace vz {
namespace {

enum class Target { FormWindow, PlayerWindow };
enum class Key { Escape, AltF4 };
enum class Outcome {
    Stays,   // visible, player kept, still reachable
    Hidden,  // hidden only
    Closed,  // hidden, no longer reachable, then player and window destroyed
    RunEnds, // the main form: exit requested
};

class CloseKeysTest : public test::FormWindowFixture {
protected:
    Form* make(std::int32_t id, bool escapeCloses, bool altF4Closes) {
        FormSettings s = test::formSettings(30, 30, 120, 80);
        s.escapeCloses = escapeCloses;
        s.altF4Closes = altF4Closes;
        Form* form = create(id, s);
        EXPECT_NE(form, nullptr);
        return form;
    }
};

// Catches the two window procedures treating the keys differently, an option that is ignored,
// Alt+F4 left to the system's own close, Escape swallowed, and the player window destroyed from
// inside its own procedure by Alt+F4 on it (or never destroyed at all).
TEST_F(CloseKeysTest, EscapeAndAltF4FollowTheFormsOptionsInBothWindows) {
    struct Case {
        const char* what;
        std::int32_t id;
        Target target;
        Key key;
        bool escapeCloses;
        bool altF4Closes;
        bool exitHandler;
        Outcome outcome;
    };
    const Case cases[] = {
        {"Escape on the form window", 1, Target::FormWindow, Key::Escape, true, true, false, Outcome::Hidden},
        {"Escape on the player window", 1, Target::PlayerWindow, Key::Escape, true, true, false,
         Outcome::Hidden},
        {"Escape switched off", 1, Target::PlayerWindow, Key::Escape, false, true, false, Outcome::Stays},
        {"Escape on the main form", 0, Target::PlayerWindow, Key::Escape, true, true, false,
         Outcome::RunEnds},
        {"Alt+F4 on the form window", 1, Target::FormWindow, Key::AltF4, true, true, false, Outcome::Closed},
        {"Alt+F4 on the player window", 1, Target::PlayerWindow, Key::AltF4, true, true, false,
         Outcome::Closed},
        {"Alt+F4 switched off", 1, Target::PlayerWindow, Key::AltF4, true, false, false, Outcome::Stays},
        {"Alt+F4 with an exit handler", 1, Target::FormWindow, Key::AltF4, true, true, true, Outcome::Stays},
        {"Alt+F4 on the main form's player", 0, Target::PlayerWindow, Key::AltF4, true, true, false,
         Outcome::RunEnds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        services.removed.clear();
        Form* form = make(c.id, c.escapeCloses, c.altF4Closes);
        ASSERT_NE(form, nullptr);
        if (c.exitHandler) {
            form->enableExitHandler();
        }
        const HWND formWindow = form->getWindow();
        const HWND playerInner = player.innerWindow(form->playerWindow());
        HWND target = c.target == Target::FormWindow ? form->getWindow() : playerInner;
        ASSERT_NE(target, nullptr);
        const UINT message = c.key == Key::Escape ? WM_KEYDOWN : WM_SYSKEYDOWN;
        const WPARAM key = c.key == Key::Escape ? VK_ESCAPE : VK_F4;
        const LRESULT result = SendMessageW(target, message, key, 0);
        if (c.key == Key::AltF4) {
            EXPECT_EQ(result, 0); // consumed: the system's own close never runs
        }
        switch (c.outcome) {
        case Outcome::Stays:
            EXPECT_TRUE(IsWindowVisible(form->getWindow()));
            EXPECT_NE(form->playerWindow(), nullptr);
            EXPECT_FALSE(form->exitRequested());
            break;
        case Outcome::Hidden:
            EXPECT_TRUE(IsWindow(formWindow)) << "hiding is no close";
            EXPECT_FALSE(IsWindowVisible(form->getWindow()));
            EXPECT_NE(form->playerWindow(), nullptr);
            EXPECT_TRUE(services.removed.empty());
            break;
        case Outcome::Closed:
            EXPECT_FALSE(IsWindowVisible(formWindow));
            EXPECT_EQ(services.removed, std::vector<std::int32_t>{c.id});
            if (c.target == Target::PlayerWindow) {
                // Not from inside the player window's own procedure: once that has returned.
                EXPECT_TRUE(IsWindow(playerInner));
                EXPECT_TRUE(IsWindow(formWindow));
            }
            // Then the closed form gives up its player and its window.
            test::pumpUntil([&] { return form->playerWindow() == nullptr; });
            EXPECT_EQ(form->playerWindow(), nullptr);
            EXPECT_FALSE(IsWindow(playerInner));
            EXPECT_FALSE(IsWindow(formWindow));
            EXPECT_TRUE(form->closeFinished());
            break;
        case Outcome::RunEnds:
            EXPECT_TRUE(IsWindow(formWindow)) << "the main form's close only ends the run";
            EXPECT_TRUE(form->exitRequested());
            break;
        }
        forms.clear();
    }
}

} // namespace
} // namespace vz
