// Start-up's wiring of the built-in modules to the running application.
#include "app/runtime_app.h"
#include "modules/builtin/builtin_host.h"
#include "modules/module_registry.h"

#include <gtest/gtest.h>

namespace {

// Catches a start-up that registers the built-in modules without first making the application
// their host (modules would then find no host), or that registers the screensaver module outside
// screensaver mode.
TEST(RuntimeHostInstall, RegistrationInstallsTheApplicationAsHost) {
    vz::RuntimeApp& app = vz::RuntimeApp::instance();
    // Nothing installs a host before start-up asks for it.
    ASSERT_EQ(vz::builtinHost(), nullptr);
    ASSERT_EQ(app.runMode(), 0);

    ASSERT_TRUE(app.registerBuiltInModules());

    vz::BuiltinHost* host = vz::builtinHost();
    ASSERT_NE(host, nullptr);
    // The host answers from this application object: no forms yet, its title.
    EXPECT_EQ(host->mainForm(), nullptr);
    EXPECT_EQ(host->formCount(), app.formCount());
    host->setTitle(L"wired");
    EXPECT_EQ(app.title(), L"wired");

    const vz::ModuleRegistry& registry = vz::ModuleRegistry::instance();
    EXPECT_TRUE(registry.findModule(L"pelk.Application").has_value());
    EXPECT_TRUE(registry.findModule(L"pelk.Application.Library").has_value());
    EXPECT_TRUE(registry.findModule(L"pelk.Application.Timer").has_value());
    EXPECT_FALSE(registry.findModule(L"pelk.Application.Screensaver").has_value());
}

} // namespace
