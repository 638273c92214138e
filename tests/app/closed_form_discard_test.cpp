// Closed forms leave the application's form table once their close has finished: real forms
// over the recording stand-in player, closed at rest and from inside a call of their own player.
#include "app/form_table.h"
#include "platform/flash_call_notification.h"
#include "tests/support/fake_player_host.h"
#include "tests/support/message_pump.h"
#include "tests/support/test_form_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace vz {
namespace {

using test::FakePlayerHost;
using test::FakeServices;

class ClosedFormDiscardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerFormWindowClass(GetModuleHandleW(nullptr)); }
    void TearDown() override { table.clear(); }

    Form* add(std::int32_t id) {
        Form& form = table.add(
            std::make_unique<Form>(id, nullptr, GetModuleHandleW(nullptr), nullptr, player, services));
        EXPECT_TRUE(form.createFromSettings(GetModuleHandleW(nullptr),
                                            test::formSettings(40 + 30 * id, 40, 160, 120),
                                            std::filesystem::temp_directory_path().wstring()));
        return &form;
    }
    // Closes the form as the application does: the form's close, and the table told.
    void close(Form* form) {
        FormInterface& slots = *form;
        slots.close();
        table.markClosed(form->getId());
    }
    bool holds(std::int32_t id) const {
        const std::vector<Form*> all = table.all();
        return std::any_of(all.begin(), all.end(), [id](Form* f) { return f->getId() == id; });
    }

    FakePlayerHost player;
    FakeServices services;
    FormTable table;
};

// Catches closed forms kept for the whole run (each with its window, fade thread and object, so a
// movie that opens and closes forms grows the process without end), a form destroyed while its
// close still waits for a call into its player, and the main form or an open form discarded.
TEST_F(ClosedFormDiscardTest, AFormGoesOnceItsCloseHasFinished) {
    Form* main = add(0);
    Form* atRest = add(1);
    Form* inCall = add(2);
    Form* open = add(3);
    const HWND atRestWindow = atRest->getWindow();

    close(atRest);
    EXPECT_FALSE(IsWindow(atRestWindow)) << "a closed form gives up its window";
    EXPECT_TRUE(atRest->closeFinished());

    // The second form is closed from inside a script call of its own player.
    services.answer = L"<string></string>";
    services.onFlashCall = [&](FormInterface& caller) {
        close(inCall);
        EXPECT_TRUE(table.discardFinished()) << "a close still waiting is reported";
        EXPECT_TRUE(holds(caller.getId())) << "not while the call is under way";
    };
    FlashCallNotification notice{{inCall->playerWindow(), 0, kFlashCallNotifyCode}, L"<invoke name=\"x\"/>"};
    SendMessageW(inCall->getWindow(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
    services.onFlashCall = nullptr;
    EXPECT_FALSE(holds(1)) << "the form closed at rest went";
    EXPECT_TRUE(holds(2));
    EXPECT_EQ(table.findForm(2), nullptr) << "unreachable already";

    test::pumpUntil([&] { return inCall->closeFinished(); });
    EXPECT_FALSE(table.discardFinished()) << "nothing waits any more";
    EXPECT_FALSE(holds(2));

    // The main form's close only ends the run; it stays, as does the open form.
    close(main);
    EXPECT_FALSE(table.discardFinished());
    EXPECT_TRUE(holds(0));
    EXPECT_TRUE(holds(3));
    EXPECT_EQ(table.findForm(3), open);
}

} // namespace
} // namespace vz
