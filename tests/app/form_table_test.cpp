// The application's form table, with real forms over a recording stand-in player: which forms
// movies can reach (through the module registry, as every call finds its form), and the order and
// state in which clean-up destroys them.
#include "app/form_settings_conversion.h"
#include "app/form_table.h"
#include "forms/form.h"
#include "modules/module_registry.h"
#include "tests/support/fake_form.h"
#include "tests/support/fake_player_host.h"
#include "tests/support/fake_swf.h"
#include "tests/support/test_modules.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <filesystem>
#include <memory>

namespace vz {
namespace {

class FormTableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);
        registerFormWindowClass(GetModuleHandleW(nullptr));
    }
    void TearDown() override {
        table.clear();
        registry.setFormDirectory(nullptr);
    }

    // A form of the id, added to the table; with its windows and movie when asked.
    Form& add(std::int32_t id, bool withWindows = false) {
        Form& form = table.add(
            std::make_unique<Form>(id, nullptr, GetModuleHandleW(nullptr), nullptr, player, services));
        if (withWindows) {
            RunTimeFormRequest request;
            request.name = L"form" + std::to_wstring(id);
            request.width = 120;
            request.height = 90;
            test::MovieRecipe movie;
            movie.version = 9;
            request.movie = test::makeMovie(movie);
            EXPECT_TRUE(form.createFromSettings(GetModuleHandleW(nullptr), runTimeFormSettings(request),
                                                std::filesystem::temp_directory_path().wstring()));
        }
        return form;
    }
    // The id a method of the registry sees when a movie of form `id` calls it; -1 when none runs.
    std::int32_t calledFor(const std::wstring& id) {
        method->lastForm = nullptr;
        registry.dispatch(L"pelk.Probe.who", id, L"");
        return method->lastForm ? method->lastForm->getId() : -1;
    }
    static std::vector<std::int32_t> ids(const std::vector<FormInterface*>& forms) {
        std::vector<std::int32_t> out;
        for (FormInterface* form : forms) {
            out.push_back(form->getId());
        }
        return out;
    }
    static std::vector<std::int32_t> ids(const std::vector<Form*>& forms) {
        return ids(std::vector<FormInterface*>(forms.begin(), forms.end()));
    }

    test::FakePlayerHost player;
    test::FakeServices services;
    FormTable table;
    ModuleRegistry registry;
    test::TestModule probe{L"pelk.Probe"};
    test::RecordingMethod* method = probe.add(L"who", test::fixed(L""));
};

// Catches a closed form that movies still reach (a call would run on a form without a player), a
// form found by its place in the table instead of its id once one was discarded, a discarded
// run-time form left in the table, and closed forms dropped from the list clean-up destroys.
TEST_F(FormTableTest, MoviesReachTheFormsOfTheirIdsUntilTheyClose) {
    registry.setFormDirectory(&table);
    registry.addModule(probe.name, &probe);
    Form& main = add(0);
    Form& second = add(1);
    add(2);
    EXPECT_EQ(table.findForm(1), &second);
    EXPECT_EQ(calledFor(L"000001"), 1);

    table.markClosed(1);
    table.markClosed(99); // no such form: nothing changes
    EXPECT_EQ(table.findForm(1), nullptr);
    EXPECT_EQ(calledFor(L"000001"), -1);
    EXPECT_EQ(ids(table.reachableForms()), (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(ids(registry.forms()), (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(ids(table.all()), (std::vector<std::int32_t>{0, 1, 2}));

    // A run-time form whose creation failed goes at once; the next one takes the next id.
    table.discardLast();
    EXPECT_EQ(table.findForm(2), nullptr);
    Form& fourth = add(3);
    EXPECT_EQ(table.findForm(3), &fourth);
    EXPECT_EQ(calledFor(L"3"), 3);
    EXPECT_EQ(calledFor(L"2"), -1);
    EXPECT_EQ(ids(table.all()), (std::vector<std::int32_t>{0, 1, 3}));
    EXPECT_EQ(table.findForm(0), &main);
}

// Catches clean-up destroying the forms out of creation order, or while movies (and a plug-in's
// host, which looks forms up while the main window's end shuts the modules down) can still reach
// a form that is going or about to go.
TEST_F(FormTableTest, ClearDestroysInCreationOrderWithNoFormReachable) {
    registry.setFormDirectory(&table);
    registry.addModule(probe.name, &probe);
    Form& main = add(0, true);
    Form& second = add(1, true);
    add(2, true);
    const HWND secondWindow = second.getWindow();
    ASSERT_TRUE(IsWindow(main.getWindow()));

    bool checked = false;
    services.onMainWindowDestroyed = [&] {
        checked = true;
        for (std::int32_t id = 0; id < 3; ++id) {
            EXPECT_EQ(table.findForm(id), nullptr) << "form " << id << " reachable while the forms go";
            EXPECT_EQ(calledFor(std::to_wstring(id)), -1) << "a call reached form " << id;
        }
        EXPECT_TRUE(table.reachableForms().empty());
        // The main form goes first; the others are still whole.
        EXPECT_EQ(ids(table.all()), (std::vector<std::int32_t>{1, 2}));
        EXPECT_TRUE(IsWindow(secondWindow));
    };
    table.clear();
    EXPECT_TRUE(checked) << "the main form's window was not destroyed by the clean-up";
    EXPECT_TRUE(table.empty());
    EXPECT_TRUE(table.all().empty());
    EXPECT_FALSE(IsWindow(secondWindow));
}

} // namespace
} // namespace vz
