// A movie's call from request text to answer text, through the registry's environment: start-up
// requests, dispatch to a method, result encoding per route, traces, and the calls into a movie.
#include <gtest/gtest.h>

#include "app/registry_environment.h"
#include "bridge/call_execution.h"
#include "bridge/movie_delivery.h"
#include "modules/module_registry.h"
#include "tests/support/fake_form.h"
#include "tests/support/test_form_directory.h"
#include "tests/support/test_modules.h"

namespace vz {
namespace {

using test::FakeForm;
using test::fixed;
using test::RecordingMethod;
using test::TestModule;

std::wstring request(const std::wstring& name, const std::wstring& formId, const std::wstring& param) {
    return L"<invoke name=\"" + name + L"\" returntype=\"xml\"><arguments><string>" + formId +
           L"</string><string>" + param + L"</string></arguments></invoke>";
}

class CallExecution : public ::testing::Test {
protected:
    CallExecution()
        : environment(
              registry, [] { return ManifestValues{}; },
              [this](std::wstring_view text) { traces.emplace_back(text); }) {
        registry.setErrorReporter([this](const std::wstring& text) { errors.push_back(text); });
        vz::test::testForms(registry).add(0, &mainForm);
        vz::test::testForms(registry).add(3, &form3);
        registry.addModule(app.name, &app);
    }

    std::wstring answer(const std::wstring& text) { return answerCallRequest(text, environment); }

    ModuleRegistry registry;
    RegistryCallEnvironment environment;
    std::vector<std::wstring> traces;
    std::vector<std::wstring> errors;
    FakeForm mainForm{0, L"main"};
    FakeForm form3{3, L"third"};
    TestModule app{L"pelk.Application"};
};

TEST_F(CallExecution, WorkedExampleOverTheBridgeRoute) {
    // Catches a wrong decode of the escaped argument or missing backslash doubling on the bridge route.
    auto* method = app.add(L"getGlobalVar", fixed(L"\"C:\\Data\""));
    const std::wstring text = answer(
        request(L"pelk.Application.getGlobalVar", L"000003", L"&lt;{loam}&gt;&quot;a@co@@dq@b@dq@&quot;"));
    EXPECT_EQ(text, L"<string>&quot;C:\\\\Data&quot;</string>");
    ASSERT_EQ(method->calls, 1);
    EXPECT_EQ(method->lastForm, &form3);
    EXPECT_EQ(method->lastArguments, std::vector<std::wstring>{L"a,\"b\""});
    EXPECT_TRUE(errors.empty());
}

TEST_F(CallExecution, DirectRouteKeepsBackslashesAfterFlash9Ready) {
    // Catches the route flag not being set by pelk.flash9ready, or set on the wrong form.
    app.add(L"getPath", fixed(L"\"C:\\Data\""));
    EXPECT_EQ(answer(request(L"pelk.flash9ready", L"3", L"")), L"<string></string>");
    EXPECT_TRUE(form3.flash9Ready);
    EXPECT_FALSE(mainForm.flash9Ready);
    EXPECT_EQ(answer(request(L"pelk.Application.getPath", L"3", L"")),
              L"<string>&quot;C:\\Data&quot;</string>");
    EXPECT_EQ(answer(request(L"pelk.Application.getPath", L"0", L"")),
              L"<string>&quot;C:\\\\Data&quot;</string>");
}

TEST_F(CallExecution, UnknownFormIdsInvokeNothing) {
    // Catches methods run for unknown forms or flash9ready marking some other form.
    auto* method = app.add(L"getPath", fixed(L"\"C:\\Data\""));
    EXPECT_EQ(answer(request(L"pelk.Application.getPath", L"000007", L"<{loam}>x")), L"<string></string>");
    EXPECT_EQ(method->calls, 0);
    EXPECT_EQ(answer(request(L"pelk.flash9ready", L"7", L"")), L"<string></string>");
    EXPECT_FALSE(mainForm.flash9Ready);
    EXPECT_FALSE(form3.flash9Ready);
    EXPECT_TRUE(errors.empty());
}

TEST_F(CallExecution, NonNumericFormIdMeansFormZero) {
    // Catches form id texts that are not numbers being rejected instead of read as 0.
    auto* method = app.add(L"m", fixed(L"1"));
    for (const wchar_t* id : {L"abc", L""}) {
        answer(request(L"pelk.Application.m", id, L""));
        EXPECT_EQ(method->lastForm, &mainForm) << id;
    }
    EXPECT_EQ(method->calls, 2);
}

TEST_F(CallExecution, RequestsWithoutPelkAreRefusedSilently) {
    // Catches non-pelk requests being traced, dispatched or encoded.
    EXPECT_EQ(answer(L"<invoke name=\"other.call\"><arguments><string>0</string></arguments></invoke>"),
              L"<string>only pelk calls are supported...</string>");
    EXPECT_TRUE(traces.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(CallExecution, DispatchOutcomesByName) {
    // Catches wrong splitting at the last dot, case-insensitive lookups, or boxes shown for
    // names that should answer silently.
    app.add(L"exitWithCode", fixed(L"true"));
    TestModule timer{L"pelk.Application.Timer"};
    timer.add(L"start", fixed(L"\"t\""));
    registry.addModule(timer.name, &timer);
    registry.addModule(L"pelk.Null", nullptr);
    struct Case {
        std::wstring name, answer, error;
    } cases[] = {
        {L"pelk.Application.exitWithCode", L"<string>true</string>", L""},
        {L"pelk.Application.Timer.start", L"<string>&quot;t&quot;</string>", L""},
        {L"pelk.Application", L"<string></string>", L"Error: couldn't locate runtime module: pelk"},
        {L"pelk.application.exitWithCode", L"<string></string>",
         L"Error: couldn't locate runtime module: pelk.application"},
        {L"pelk.Application.exitwithcode", L"<string></string>",
         L"Error: couldn't locate method 'exitwithcode' in runtime module: pelk.Application"},
        {L"pelk.Application.", L"<string></string>",
         L"Error: couldn't locate method '' in runtime module: pelk.Application"},
        {L"pelk.Null.anything", L"<string></string>", L""},
        {L"pelk.Extensions.Zip.open", L"<string></string>",
         L"Error: couldn't locate runtime module: pelk.Extensions.Zip"},
    };
    for (const Case& c : cases) {
        errors.clear();
        EXPECT_EQ(answer(request(c.name, L"0", L"")), c.answer) << c.name;
        if (c.error.empty()) {
            EXPECT_TRUE(errors.empty()) << c.name;
        } else {
            EXPECT_EQ(errors, std::vector<std::wstring>{c.error}) << c.name;
        }
    }
}

TEST_F(CallExecution, NameWithoutDotAnswersEmptyWithoutBox) {
    // Catches a dotless name reaching module lookup (and its error box).
    EXPECT_EQ(answer(L"<invoke name=\"nodot\"><arguments><string>0</string><string>pelk.</string>"),
              L"<string></string>");
    EXPECT_TRUE(errors.empty());
}

TEST_F(CallExecution, StartupRequests) {
    // Catches a counter that does not advance or is per form, a wrong initppsv text, or a form
    // list that ignores the caller.
    const std::wstring first = answer(request(L"pelk.hasEI", L"", L""));
    const std::wstring second = answer(request(L"pelk.hasEI", L"3", L""));
    const std::int32_t n = decimalToInt(first.substr(8));
    EXPECT_EQ(first.size(), std::wstring(L"<string>000000</string>").size());
    EXPECT_EQ(second, L"<string>" + formatSequenceNumber(n + 1) + L"</string>");
    EXPECT_EQ(answer(request(L"pelk.initppsv", L"0", L"&lt;{loam}&gt;&quot;&quot;")),
              L"<string>invalid</string>");
    EXPECT_EQ(
        answer(request(L"pelk.initforms", L"000003", L"&lt;{loam}&gt;&quot;&quot;")),
        L"<string>main&lt;{!z!}&gt;standard&lt;{!z!!}&gt;third&lt;{!z!}&gt;standard&lt;{!z!}&gt;thisForm"
        L"&lt;{!z!!}&gt;</string>");
    const std::wstring manifest = answer(request(L"pelk.initialise", L"0", L""));
    EXPECT_EQ(manifest.rfind(L"<string>Extensions&lt;{!!z!!}&gt;&lt;{!z!!}&gt;GlobalVariables", 0), 0u);
    // Start-up names never reach dispatch.
    EXPECT_TRUE(errors.empty());
}

TEST_F(CallExecution, TracesBothEndsButNeverASecureValue) {
    // Catches a missing trace, a wrong size, or a secure variable written to the debugger output.
    app.add(L"getGlobalVar", fixed(L"\"v\""));
    app.add(L"getSecureVar", fixed(L"\"hunter2\""));
    answer(request(L"pelk.Application.getGlobalVar", L"0", L"<{loam}>k"));
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[0], L"pelk.Application.getGlobalVar - <{loam}>k\n");
    EXPECT_EQ(traces[1], L"\n&quot;v&quot;\nsize = 13\n");
    traces.clear();
    EXPECT_EQ(answer(request(L"pelk.Application.getSecureVar", L"0", L"<{loam}>pw")),
              L"<string>&quot;hunter2&quot;</string>");
    ASSERT_EQ(traces.size(), 2u);
    for (const std::wstring& t : traces) {
        EXPECT_EQ(t.find(L"hunter2"), std::wstring::npos) << t;
    }
    EXPECT_NE(traces[1].find(kSecureValuePlaceholder), std::wstring::npos);
}

TEST_F(CallExecution, NestedCallOfTheSameMethodKeepsOuterResult) {
    // Catches the answer pointing into the method's storage instead of a copy.
    RecordingMethod* method = nullptr;
    int depth = 0;
    method = app.add(L"m", [&](const std::vector<std::wstring>& args) {
        if (depth++ == 0) {
            const std::wstring inner = answer(request(L"pelk.Application.m", L"0", L"<{loam}>inner"));
            EXPECT_EQ(inner, L"<string>&quot;inner&quot;</string>");
        }
        return L"\"" + args.at(0) + L"\"";
    });
    EXPECT_EQ(answer(request(L"pelk.Application.m", L"0", L"<{loam}>outer")),
              L"<string>&quot;outer&quot;</string>");
    EXPECT_EQ(method->calls, 2);
}

TEST_F(CallExecution, NestedCallsKeepEachLevelsArguments) {
    // Catches nested calls decoding into the list the outer method is still reading: each level
    // reads its arguments again after its nested call returns, and levels have different counts
    // and lengths so that a shared or shrunk list shows.
    std::vector<std::wstring> seenAfterNested;
    app.add(L"descend", [&](const std::vector<std::wstring>& args) {
        const std::vector<std::wstring> before = args;
        const int level = std::stoi(args.at(0));
        std::wstring inner;
        if (level < 3) {
            std::wstring param = L"<{loam}>" + std::to_wstring(level + 1);
            for (int i = 0; i <= level; ++i) {
                param += L",inner argument " + std::to_wstring(level) + L"@co@" + std::to_wstring(i);
            }
            inner = answer(request(L"pelk.Application.descend", L"0", param));
        }
        EXPECT_EQ(args, before) << "level " << level;
        seenAfterNested.push_back(args.back());
        return std::to_wstring(args.size()) + L"|" + inner;
    });
    EXPECT_EQ(
        answer(request(L"pelk.Application.descend", L"0", L"<{loam}>0,outer argument of a longer text")),
        L"<string>2|&lt;string&gt;2|&lt;string&gt;3|&lt;string&gt;4|&lt;/string&gt;&lt;/string&gt;&lt;/"
        L"string&gt;</string>");
    EXPECT_EQ(seenAfterNested,
              (std::vector<std::wstring>{L"inner argument 2,2", L"inner argument 1,1", L"inner argument 0,0",
                                         L"outer argument of a longer text"}));
}

TEST_F(CallExecution, RequestTextReusedByANestedCall) {
    // Catches the call reading its request's pieces after the method ran: the caller's request
    // buffer is overwritten in place by a nested request of the same length from another form
    // (direct route) for another method. The outer answer must still be encoded for form 3 (bridge
    // route: backslashes doubled) and its secure value must still be kept out of the traces.
    FakeForm form4{4, L"fourth"};
    form4.flash9Ready = true;
    vz::test::testForms(registry).add(4, &form4);
    std::wstring buffer = request(L"pelk.Application.getSecureVar", L"000003", L"<{loam}>k");
    const std::wstring nested = request(L"pelk.Application.getPublicVar", L"000004", L"<{loam}>k");
    ASSERT_EQ(buffer.size(), nested.size());
    app.add(L"getPublicVar", fixed(L"\"open\""));
    app.add(L"getSecureVar", [&](const std::vector<std::wstring>&) {
        const wchar_t* before = buffer.data();
        buffer.replace(0, buffer.size(), nested);
        EXPECT_EQ(buffer.data(), before); // reused in place, not reallocated
        EXPECT_EQ(answerCallRequest(buffer, environment), L"<string>&quot;open&quot;</string>");
        return std::wstring(L"\"C:\\hunter2\"");
    });
    EXPECT_EQ(answerCallRequest(buffer, environment), L"<string>&quot;C:\\\\hunter2&quot;</string>");
    for (const std::wstring& t : traces) {
        EXPECT_EQ(t.find(L"hunter2"), std::wstring::npos) << t;
    }
}

// A player stand-in that records what it was handed.
class RecordingChannel : public MovieChannel {
public:
    bool player = true;
    std::vector<std::wstring> log;
    bool hasPlayer() override { return player; }
    void callFunction(const std::wstring& invokeText) override { log.push_back(L"call|" + invokeText); }
    void setVariable(const std::wstring& name, const std::wstring& value) override {
        log.push_back(L"set|" + name + L"|" + value);
    }
};

TEST(MovieDelivery, DeliverChoosesRoutePerFunction) {
    // Catches events sent through the callback on the bridge route, or the structured event
    // sent as an invoke on the direct route.
    FakeForm form{0};
    deliverToMovie(form, L"onFormChangeFocus", L"main,true", L",");
    deliverToMovie(form, L"pelk.__dispatchEvent", L"FormChangeFocus{}Application{}{}status<{z}>true", L"{}");
    form.flash9Ready = true;
    deliverToMovie(form, L"onFormChangeFocus", L"main,true", L",");
    deliverToMovie(form, L"pelk.__dispatchEvent", L"A{}B{}{}c<{z}>d", L"{}");
    const std::vector<test::Call> expected = {
        {L"setCallFunctionVariable", {L"onFormChangeFocus", L"main!}}v{}!true"}},
        {L"setCallFunctionVariable",
         {L"pelk.__dispatchEvent", L"FormChangeFocus!}}v{}!Application!}}v{}!!}}v{}!status<{z}>true"}},
        {L"invokeMovieCallback",
         {L"<invoke "
          L"name=\"PELKAS3EVENTCALLBACK\"><arguments><string>onFormChangeFocus!}}v{}!main!}}v{}!true"
          L"</string></arguments></invoke>"}},
        {L"setCallFunctionVariable", {L"pelk.__dispatchEvent", L"A!}}v{}!B!}}v{}!!}}v{}!c<{z}>d"}},
    };
    EXPECT_EQ(form.calls, expected);
}

TEST(MovieDelivery, ChannelOperations) {
    // Catches the direct route setting the variable, a missing empty argument, or a call,
    // variable or invoke handed to a form without a player (closed while an event was on its way).
    RecordingChannel channel;
    callMovieFunction(channel, MovieRoute::Bridge, L"balloonClicked", L"", L"");
    callMovieFunction(channel, MovieRoute::Direct, L"balloonClicked", L"", L"");
    callMovieFunction(channel, MovieRoute::Direct, L"f", L"a|b", L"|");
    setCallFunctionVariable(channel, L"f", L"x!}}v{}!y");
    EXPECT_TRUE(invokeMovieCallback(channel, L"<invoke/>"));
    channel.player = false;
    EXPECT_TRUE(invokeMovieCallback(channel, L"<lost/>"));
    callMovieFunction(channel, MovieRoute::Bridge, L"lost", L"", L"");
    callMovieFunction(channel, MovieRoute::Direct, L"lost", L"", L"");
    setCallFunctionVariable(channel, L"lost", L"");
    const std::vector<std::wstring> expected = {
        L"set|pelk.__callFunction|balloonClicked!}}v{}!",
        L"call|<invoke name=\"balloonClicked\" "
        L"returntype=\"xml\"><arguments><string></string></arguments></invoke>",
        L"call|<invoke name=\"f\" "
        L"returntype=\"xml\"><arguments><string>a</string><string>b</string></arguments>"
        L"</invoke>",
        L"set|pelk.__callFunction|f!}}v{}!x!}}v{}!y",
        L"call|<invoke/>",
    };
    EXPECT_EQ(channel.log, expected);
}

} // namespace
} // namespace vz
