// pelk.Forms driven through the registry's dispatch, with recording forms: which form a command
// reaches, what it forwards, what it answers, and the input it refuses.
#include "fake_host.h"

#include "modules/builtin/built_in_modules.h"
#include "modules/builtin/builtin_host.h"
#include "modules/builtin/forms_module.h"
#include "modules/module_registry.h"
#include "tests/support/message_pump.h"
#include "tests/support/test_form_directory.h"
#include "tests/support/test_modules.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

namespace {

using vz::FormsModule;
using vz::ModuleRegistry;
using vz::test::Call;
using vz::test::FakeForm;
using vz::test::FakeHost;

class FormsModuleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(FormsModule::instance().registerMethods());
        ModuleRegistry::instance().addModule(FormsModule::instance().name, &FormsModule::instance());
    }

    void SetUp() override {
        FormsModule::instance().resetState();
        host.formList = {&main, &second, &closed};
        vz::setBuiltinHost(&host);
        auto& table = vz::test::testForms(ModuleRegistry::instance());
        table.clear();
        table.add(0, &main);
        table.add(1, &second);
        // Form 2 was closed: it stays in the application's list but is no longer registered.
    }
    void TearDown() override {
        vz::test::testForms(ModuleRegistry::instance()).clear();
        vz::setBuiltinHost(nullptr);
    }

    // Calls pelk.Forms.<method> from the main form's movie.
    std::wstring call(const std::wstring& method, const std::vector<std::wstring>& arguments) {
        return ModuleRegistry::instance().dispatch(L"pelk.Forms." + method, L"000000",
                                                   vz::test::encodeArguments(arguments));
    }

    FakeHost host;
    FakeForm main{0, L"main"};
    FakeForm second{1, L"second", true};
    FakeForm closed{2, L"closed"};
};

// Catches a command that acts on the caller instead of the named form, a case-insensitive name
// compare, and a closed form still reachable by name.
TEST_F(FormsModuleTest, TheNameInTheFirstArgumentChoosesTheForm) {
    second.alpha = 77;
    EXPECT_EQ(call(L"getalpha", {L"second"}), L"77");
    EXPECT_EQ(call(L"getname", {L"second"}), L"\"second\"");
    EXPECT_EQ(call(L"settype", {L"second"}), L"\"transparent\"");
    EXPECT_EQ(call(L"settype", {L"main"}), L"\"standard\"");
    EXPECT_EQ(call(L"setid", {L"second", L"renamed"}), L"\"second\"");
    call(L"hide", {L"second"});
    EXPECT_EQ(second.calls, (std::vector<Call>{{L"hide", {}}}));
    EXPECT_TRUE(main.calls.empty());

    // Unknown, differently cased, closed, empty, missing: empty answer, no form touched.
    for (const std::vector<std::wstring>& arguments :
         std::vector<std::vector<std::wstring>>{{L"Second"}, {L"closed"}, {L""}, {}, {L"no,such"}}) {
        EXPECT_EQ(call(L"getalpha", arguments), L"");
        EXPECT_EQ(call(L"show", arguments), L"");
        EXPECT_EQ(call(L"settitle", arguments), L"");
    }
    EXPECT_EQ(second.calls.size(), 1u);
    EXPECT_TRUE(closed.calls.empty());
    EXPECT_TRUE(main.calls.empty());
}

// Catches a value that does not convert reaching the form as 0 (an invisible or zero-sized
// window), an out-of-range size passed on, and a setter answer that is not the value in effect.
TEST_F(FormsModuleTest, SettersForwardGoodValuesAndRefuseTheRest) {
    struct Case {
        const wchar_t* method;
        const wchar_t* value;
        std::vector<Call> forwarded;
    };
    const Case cases[] = {
        {L"setalpha", L"128", {{L"setAlpha", {L"128"}}}},
        {L"setalpha", L" 64.9 ", {{L"setAlpha", {L"64"}}}},
        {L"setalpha", L"300", {{L"setAlpha", {L"255"}}}},
        {L"setalpha", L"-5", {{L"setAlpha", {L"0"}}}},
        {L"setalpha", L"abc", {}},
        {L"setalpha", L"", {}},
        {L"setalpha", L"99999999999999999999", {}},
        {L"setwidth", L"400", {{L"setWidth", {L"400"}}}},
        {L"setwidth", L"-10", {}},
        {L"setwidth", L"40000", {}},
        {L"setheight", L"12px", {}},
        {L"setheight", L"0", {{L"setHeight", {L"0"}}}},
        {L"setx", L"-200", {{L"setX", {L"-200"}}}},
        {L"sety", L"1e3", {}},
        {L"setvisible", L"false", {{L"setVisible", {L"false"}}}},
        {L"setvisible", L"FALSE", {}},
        {L"setvisible", L"true", {{L"setVisible", {L"true"}}}},
        {L"setwindowState", L"max", {{L"maximize", {}}}},
        {L"setwindowState", L"min", {{L"minimize", {}}}},
        {L"setwindowState", L"nor", {{L"restore", {}}}},
        {L"setwindowState", L"maximized", {}},
        {L"setstyle", L"tool", {{L"setStyle", {L"tool"}}}},
        {L"setstyle", L"Tool", {}},
        {L"setshowMaxBtn", L"false", {{L"showMaxButton", {L"false"}}}},
        {L"setshowMinBtn", L"true", {{L"showMinButton", {L"true"}}}},
        {L"setshowSysBtn", L"1", {}},
        {L"setleftMouseBtn", L"drag", {{L"setLeftMouseButton", {L"drag"}}}},
        {L"setleftMouseBtn", L"true", {}},
        {L"settitle", L"A \"quoted\" title", {{L"setTitle", {L"A \"quoted\" title"}}}},
        {L"settitleUnicode", L"", {{L"setTitleUnicode", {L""}}}},
        {L"setbgColor", L"#336699", {{L"setBgColor", {L"#336699"}}}},
        {L"setbaseURL", L"C:\\movies\\", {{L"trySetBaseURL", {L"C:\\movies\\"}}}},
        {L"shake", L"3", {{L"shake", {L"3"}}}},
        {L"shake", L"1000000000", {{L"shake", {L"100"}}}},
        {L"shake", L"-4", {{L"shake", {L"0"}}}},
        {L"shake", L"x", {}},
        {L"gotoFrame", L"4", {{L"gotoFrame", {L"4"}}}},
        {L"gotoFrame", L"-1", {}},
        {L"gotoLabel", L"intro", {{L"gotoLabel", {L"intro"}}}},
    };
    for (const Case& c : cases) {
        second.calls.clear();
        call(c.method, {L"second", c.value});
        EXPECT_EQ(second.calls, c.forwarded) << c.method << L" " << c.value;
    }
    // A setter without its value changes nothing and answers nothing.
    second.calls.clear();
    EXPECT_EQ(call(L"setwidth", {L"second"}), L"");
    EXPECT_TRUE(second.calls.empty());
}

// Catches answers in the wrong notation: numbers bare, booleans bare, texts quoted.
TEST_F(FormsModuleTest, AnswersUseTheResultNotation) {
    second.alpha = 200;
    second.visible = false;
    second.windowState = L"max";
    EXPECT_EQ(call(L"getalpha", {L"second"}), L"200");
    EXPECT_EQ(call(L"setalpha", {L"second", L"abc"}), L"200");
    EXPECT_EQ(call(L"getvisible", {L"second"}), L"false");
    EXPECT_EQ(call(L"getisCreated", {L"second"}), L"false");
    EXPECT_EQ(call(L"getwindowState", {L"second"}), L"\"max\"");
    EXPECT_EQ(call(L"getwidth", {L"second"}), L"0");
    EXPECT_EQ(call(L"setstyle", {L"second", L"dialog"}), L"\"dialog\"");
    EXPECT_EQ(call(L"setstyle", {L"second", L"nonsense"}), L"");
    EXPECT_EQ(call(L"setleftMouseBtn", {L"second", L"ignore"}), L"\"ignore\"");
    // The texts the form cannot report are remembered per form; a refused base URL is not.
    EXPECT_EQ(call(L"getbgColor", {L"second"}), L"\"\"");
    EXPECT_EQ(call(L"setbgColor", {L"second", L"#102030"}), L"\"#102030\"");
    EXPECT_EQ(call(L"getbgColor", {L"second"}), L"\"#102030\"");
    EXPECT_EQ(call(L"getbgColor", {L"main"}), L"\"\"");
    EXPECT_EQ(call(L"setbaseURL", {L"second", L"http://a/"}), L"\"http://a/\"");
    second.playerSucceeds = false;
    EXPECT_EQ(call(L"setbaseURL", {L"second", L"http://b/"}), L"\"http://a/\"");
    EXPECT_EQ(call(L"showModal", {L"second"}), L"\"\"");
}

// Catches a close that destroys the player while its own call is still running, and a deferred
// close that reaches a form closed meanwhile.
TEST_F(FormsModuleTest, CloseHidesAtOnceAndClosesFromTheMessageLoop) {
    EXPECT_EQ(call(L"close", {L"second"}), L"");
    EXPECT_EQ(second.calls, (std::vector<Call>{{L"hide", {}}}));
    vz::test::pumpUntil([&] { return second.count(L"close") > 0; }, 2000);
    EXPECT_EQ(second.count(L"close"), 1u);

    // Closed before the message loop runs: the deferred close finds no form and does nothing.
    second.calls.clear();
    call(L"close", {L"second"});
    vz::test::testForms(ModuleRegistry::instance()).remove(1);
    vz::test::pumpFor(200);
    EXPECT_EQ(second.count(L"close"), 0u);

    // The main form closes at once (its close only ends the message loop).
    call(L"close", {L"main"});
    EXPECT_EQ(main.calls, (std::vector<Call>{{L"close", {}}}));
}

// Catches a built-in module that takes the name from a plug-in registered before it (start-up
// registers the plug-ins first; a plug-in pelk.Forms must win).
TEST(FormsModuleRegistration, APluginModuleRegisteredFirstKeepsTheName) {
    const std::vector<vz::RuntimeModule*> modules = vz::builtInModules(false, false);
    ASSERT_NE(std::find(modules.begin(), modules.end(), &FormsModule::instance()), modules.end());

    ModuleRegistry registry;
    vz::test::TestModule plugin(L"pelk.Forms");
    ASSERT_TRUE(registry.addModule(L"pelk.Forms", &plugin));
    EXPECT_TRUE(registry.registerModules(modules));
    EXPECT_EQ(registry.findModule(L"pelk.Forms").value_or(nullptr), &plugin);
}

} // namespace
