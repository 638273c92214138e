// Dispatch errors shown to the user: the "RUNTIME ERROR" box with the warning icon and one OK
// button; the call answers only after the box is dismissed, with the empty result.
#include <gtest/gtest.h>

#include "modules/module_registry.h"
#include "tests/support/fake_form.h"
#include "tests/support/message_box_driver.h"
#include "tests/support/test_form_directory.h"
#include "tests/support/test_modules.h"

namespace vz {
namespace {

TEST(RuntimeErrorBox, UnknownModuleAndMethod) {
    // Catches a missing or wrongly worded box, a wrong icon or buttons, or an answer that is not empty.
    ModuleRegistry registry;
    test::TestModule app{L"pelk.Application"};
    app.add(L"exitWithCode", test::fixed(L"true"));
    registry.addModule(app.name, &app);
    test::FakeForm form{0};
    vz::test::testForms(registry).add(0, &form);

    struct Case {
        std::wstring name, text;
    } cases[] = {
        {L"pelk.Application", L"Error: couldn't locate runtime module: pelk"},
        {L"pelk.Application.nothing",
         L"Error: couldn't locate method 'nothing' in runtime module: pelk.Application"},
    };
    for (const Case& c : cases) {
        test::BoxDriver driver(L"RUNTIME ERROR", IDOK);
        EXPECT_EQ(registry.dispatch(c.name, L"0", L""), L"");
        const test::BoxSeen seen = driver.seen();
        ASSERT_TRUE(seen.found);
        EXPECT_NE(std::find(seen.texts.begin(), seen.texts.end(), c.text), seen.texts.end());
        ASSERT_EQ(seen.buttons.size(), 1u);
        EXPECT_EQ(seen.buttons[0].text, L"OK");
        EXPECT_EQ(seen.icon, LoadIconW(nullptr, IDI_WARNING));
        EXPECT_EQ(seen.owner, nullptr); // owned by the desktop: no application window owns it
    }
}

} // namespace
} // namespace vz
