// pelk.Application.Screensaver driven through the registry's dispatch.
#include "fake_host.h"

#include "modules/builtin/screensaver_module.h"
#include "modules/module_registry.h"

#include "tests/support/test_form_directory.h"
#include <gtest/gtest.h>

namespace {

using vz::ModuleRegistry;
using vz::ScreensaverModule;
using vz::test::Call;
using vz::test::FakeForm;

// Catches a case-insensitive compare, an option set on the wrong form, and a call without an
// argument that changes an option.
TEST(ScreensaverModule, OptionsFollowTheExactText) {
    ScreensaverModule& module = ScreensaverModule::instance();
    ASSERT_TRUE(module.registerMethods());
    EXPECT_EQ(module.name, L"pelk.Application.Screensaver");
    EXPECT_EQ(module.methods.size(), 2u);
    // A registry local to this test holds just these two forms, while the module itself is the
    // shared instance.
    ModuleRegistry registry;
    registry.addModule(module.name, &module);
    FakeForm main(0, L"main");
    FakeForm other(1, L"other");
    vz::test::testForms(registry).add(0, &main);
    vz::test::testForms(registry).add(1, &other);
    // The form id travels as decimal text, so 1 becomes "1" and selects the form added under that
    // id.
    const auto call = [&](const std::wstring& method, const std::vector<std::wstring>& arguments,
                          int formId) {
        return registry.dispatch(L"pelk.Application.Screensaver." + method, std::to_wstring(formId),
                                 vz::test::encodeArguments(arguments));
    };
    // "TRUE" is not ignored: it differs from "true" in case, so the form is told "false".
    EXPECT_EQ(call(L"keyPressExits", {L"TRUE"}, 0), L"");
    EXPECT_EQ(call(L"keyPressExits", {L"true"}, 0), L"");
    EXPECT_EQ(call(L"mouseMoveExits", {L"false"}, 1), L"");
    // With no argument the form must receive no call at all, not a default value.
    EXPECT_EQ(call(L"mouseMoveExits", {}, 1), L"");
    EXPECT_EQ(call(L"keyPressExits", {}, 0), L"");
    // Comparing the whole list checks order and count too: three keyPressExits calls went to form
    // 0, but the empty one leaves no entry.
    EXPECT_EQ(main.calls,
              (std::vector<Call>{{L"setKeyPressExits", {L"false"}}, {L"setKeyPressExits", {L"true"}}}));
    EXPECT_EQ(other.calls, (std::vector<Call>{{L"setMouseMoveExits", {L"false"}}}));
}

} // namespace
