// The module registry: module and form tables, method tables, registration order and failure,
// and shutdown of plug-in libraries.
#include <gtest/gtest.h>

#include "modules/module_registry.h"
#include "tests/support/fake_form.h"
#include "tests/support/test_form_directory.h"
#include "tests/support/test_modules.h"

namespace vz {
namespace {

using test::fixed;
using test::TestModule;

TEST(ModuleTable, FirstRegistrationWins) {
    // Catches a later module (or method) replacing the first one under the same name.
    ModuleRegistry registry;
    TestModule plugin{L"pelk.Application"};
    TestModule builtIn{L"pelk.Application"};
    auto* pluginMethod = plugin.add(L"exitWithCode", fixed(L"\"plugin\""));
    builtIn.add(L"exitWithCode", fixed(L"\"built-in\""));
    EXPECT_TRUE(registry.addModule(plugin.name, &plugin));
    EXPECT_FALSE(registry.addModule(builtIn.name, &builtIn));
    ASSERT_TRUE(registry.findModule(L"pelk.Application").has_value());
    EXPECT_EQ(*registry.findModule(L"pelk.Application"), &plugin);
    EXPECT_FALSE(registry.findModule(L"pelk.application").has_value());

    EXPECT_EQ(plugin.add(L"exitWithCode", fixed(L"\"second\"")), nullptr);
    EXPECT_EQ(plugin.findMethod(L"exitWithCode"), pluginMethod);

    test::FakeForm form{0};
    vz::test::testForms(registry).add(0, &form);
    EXPECT_EQ(registry.dispatch(L"pelk.Application.exitWithCode", L"0", L""), L"\"plugin\"");
}

TEST(ModuleTable, NullModuleEntryIsSilent) {
    // Catches a crash or an error box for a name registered without a module object.
    ModuleRegistry registry;
    std::vector<std::wstring> errors;
    registry.setErrorReporter([&](const std::wstring& e) { errors.push_back(e); });
    registry.addModule(L"pelk.Empty", nullptr);
    ASSERT_TRUE(registry.findModule(L"pelk.Empty").has_value());
    EXPECT_EQ(*registry.findModule(L"pelk.Empty"), nullptr);
    EXPECT_EQ(registry.dispatch(L"pelk.Empty.x", L"0", L""), L"");
    EXPECT_TRUE(errors.empty());
}

TEST(FormTable, AddFindRemove) {
    // Catches a removed form that is still reachable, or removal reporting the wrong outcome.
    ModuleRegistry registry;
    test::FakeForm a{0}, b{4};
    vz::test::testForms(registry).add(0, &a);
    vz::test::testForms(registry).add(4, &b);
    EXPECT_EQ(registry.findForm(4), &b);
    EXPECT_EQ(registry.findForm(1), nullptr);
    EXPECT_TRUE(vz::test::testForms(registry).remove(4));
    EXPECT_FALSE(vz::test::testForms(registry).remove(4));
    EXPECT_EQ(registry.findForm(4), nullptr);
    EXPECT_EQ(registry.forms().size(), 1u);
}

TEST(Dispatch, ArgumentsDecodedOnlyForExistingForms) {
    // Catches a method invoked for a closed form, or arguments passed undecoded.
    ModuleRegistry registry;
    TestModule app{L"pelk.Application"};
    auto* method =
        app.add(L"m", [](const std::vector<std::wstring>& args) { return std::to_wstring(args.size()); });
    registry.addModule(app.name, &app);
    test::FakeForm form{2};
    vz::test::testForms(registry).add(2, &form);
    EXPECT_EQ(registry.dispatch(L"pelk.Application.m", L"000002", L"<{loam}>a,b@co@c"), L"2");
    EXPECT_EQ(method->lastArguments, (std::vector<std::wstring>{L"a", L"b,c"}));
    vz::test::testForms(registry).remove(2);
    EXPECT_EQ(registry.dispatch(L"pelk.Application.m", L"2", L"<{loam}>a"), L"");
    EXPECT_EQ(method->calls, 1);
}

TEST(Registration, StopsAtFirstFailure) {
    // Catches registration going on (or reporting success) after a module refuses.
    ModuleRegistry registry;
    TestModule first{L"pelk.Application"}, failing{L"pelk.Application.Kiosk", false},
        after{L"pelk.Application.Timer"};
    EXPECT_FALSE(registry.registerModules({&first, &failing, &after}));
    EXPECT_EQ(first.registerCalls, 1);
    EXPECT_EQ(failing.registerCalls, 1);
    EXPECT_EQ(after.registerCalls, 0);
    EXPECT_EQ(registry.moduleNames(), std::vector<std::wstring>{L"pelk.Application"});

    ModuleRegistry other;
    TestModule x{L"pelk.B"}, y{L"pelk.A"};
    EXPECT_TRUE(other.registerModules({&x, &y}));
    EXPECT_EQ(other.moduleNames(), (std::vector<std::wstring>{L"pelk.A", L"pelk.B"}));
}

// A method that counts how many of its kind are alive, for the base classes' ownership.
class CountedMethod final : public NamedRuntimeMethod {
public:
    explicit CountedMethod(std::wstring name, int& alive)
        : NamedRuntimeMethod(std::move(name)), alive_(alive) {
        ++alive_;
    }
    ~CountedMethod() override { --alive_; }
    const wchar_t* invoke(FormInterface*, const std::vector<std::wstring>& arguments) override {
        return setResult(arguments.empty() ? L"" : arguments[0]);
    }

private:
    int& alive_;
};

// A module built on the base class alone: the values it hands the constructor are its own.
class PlainModule final : public RuntimeModule {
public:
    PlainModule() : RuntimeModule(L"an author", L"2.5.1", L"pelk.Extensions.Plain") {}
    bool registerMethods() override { return true; }
    void tick() override {}
};

TEST(BaseClasses, ConstructorMembersAndTheDefaultsPluginsRelyOn) {
    // Catches the constructor's three texts stored in the wrong members, and `host` and
    // `reserved` not starting as a plug-in finds them (null, 1) before the registry sets `host`.
    PlainModule module;
    EXPECT_EQ(module.author, L"an author");
    EXPECT_EQ(module.version, L"2.5.1");
    EXPECT_EQ(module.name, L"pelk.Extensions.Plain");
    EXPECT_EQ(module.host, nullptr);
    EXPECT_EQ(module.reserved, 1);
    EXPECT_TRUE(module.methods.empty());
}

TEST(BaseClasses, MethodTableOwnsItsMethodsAndLooksThemUpExactly) {
    // Catches a second method of a taken name replacing the first or leaking, a lookup that
    // ignores case, a table out of code-unit order (the class manifest lists it in this order),
    // methods left alive by releaseMethods or by the module's end, and a result pointer that does
    // not hold the last result.
    int alive = 0;
    {
        PlainModule module;
        EXPECT_TRUE(module.addMethod(std::make_unique<CountedMethod>(L"get", alive)));
        EXPECT_FALSE(module.addMethod(std::make_unique<CountedMethod>(L"get", alive)));
        EXPECT_EQ(alive, 1) << "the refused method is destroyed at once";
        EXPECT_TRUE(module.addMethod(std::make_unique<CountedMethod>(L"Zeta", alive)));
        EXPECT_TRUE(module.addMethod(std::make_unique<CountedMethod>(L"alpha", alive)));
        EXPECT_FALSE(module.addMethod(nullptr));
        EXPECT_EQ(alive, 3);

        std::vector<std::wstring> order;
        for (const auto& [name, method] : module.methods) {
            order.push_back(name);
        }
        EXPECT_EQ(order, (std::vector<std::wstring>{L"Zeta", L"alpha", L"get"}));
        EXPECT_EQ(module.findMethod(L"Get"), nullptr);
        EXPECT_EQ(module.findMethod(L"ge"), nullptr);
        RuntimeMethod* get = module.findMethod(L"get");
        ASSERT_NE(get, nullptr);
        EXPECT_EQ(get->getName(), L"get");

        test::FakeForm form{0};
        const wchar_t* first = get->invoke(&form, {L"one"});
        EXPECT_STREQ(first, L"one");
        EXPECT_EQ(first, get->resultText.c_str());
        const wchar_t* second = get->invoke(&form, {L"two"});
        EXPECT_STREQ(second, L"two");
        EXPECT_EQ(get->resultText, L"two");

        module.releaseMethods();
        EXPECT_EQ(alive, 0);
        EXPECT_TRUE(module.methods.empty());
        EXPECT_EQ(module.findMethod(L"get"), nullptr);

        module.addMethod(std::make_unique<CountedMethod>(L"again", alive));
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0) << "the module's end releases what it still holds";
}

} // namespace
} // namespace vz
