// pelk.Application driven through the registry's dispatch, with a recording form and host.
#include "fake_host.h"

#include "modules/builtin/application_module.h"
#include "modules/builtin/builtin_host.h"
#include "modules/module_registry.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include "tests/support/test_form_directory.h"
#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

using vz::ApplicationModule;
using vz::ModuleRegistry;
using vz::test::Call;
using vz::test::FakeForm;
using vz::test::FakeHost;

HWND makeWindow() {
    static const wchar_t* className = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"VzModulesTestWindow";
        RegisterClassW(&windowClass);
        return L"VzModulesTestWindow";
    }();
    return CreateWindowExW(0, className, L"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Answers every box this thread opens with `boxAnswer` as soon as it is activated.
int boxAnswer = IDCANCEL;
LRESULT CALLBACK answerQuestionBox(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        PostMessageW(reinterpret_cast<HWND>(wParam), WM_COMMAND, boxAnswer, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

class ApplicationModuleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(ApplicationModule::instance().registerMethods());
        ModuleRegistry::instance().addModule(ApplicationModule::instance().name,
                                             &ApplicationModule::instance());
        ModuleRegistry::instance().setErrorReporter(
            [](const std::wstring& text) { errors().push_back(text); });
    }

    void SetUp() override {
        ApplicationModule::instance().resetState();
        vz::setBuiltinHost(&host);
        addForm(main);
        addForm(second);
        errors().clear();
    }

    void TearDown() override {
        for (FakeForm* form : {&main, &second}) {
            vz::test::testForms(ModuleRegistry::instance()).remove(form->getId());
        }
        vz::setBuiltinHost(nullptr);
        if (window) {
            DestroyWindow(window);
        }
    }

    void addForm(FakeForm& form) {
        host.formList.push_back(&form);
        vz::test::testForms(ModuleRegistry::instance()).add(form.getId(), &form);
    }

    // The main form with a real window, for the commands that change the window itself.
    void giveMainAWindow() {
        window = makeWindow();
        ASSERT_NE(window, nullptr);
        main.setWindow(window);
    }

    static std::vector<std::wstring>& errors() {
        static std::vector<std::wstring> list;
        return list;
    }

    std::wstring call(const std::wstring& method, const std::vector<std::wstring>& arguments = {},
                      std::int32_t formId = 0) {
        return ModuleRegistry::instance().dispatch(L"pelk.Application." + method, std::to_wstring(formId),
                                                   vz::test::encodeArguments(arguments));
    }

    FakeHost host;
    FakeForm main{0, L"main"};
    FakeForm second{1, L"second"};
    HWND window = nullptr;
};

// Catches a command missing from the table, a misspelt name or the wrong identity.
TEST_F(ApplicationModuleTest, RegistersTheThirtyFiveCommands) {
    const ApplicationModule& module = ApplicationModule::instance();
    EXPECT_EQ(module.name, L"pelk.Application");
    EXPECT_EQ(module.version, L"1.0.0");
    EXPECT_EQ(module.author, L"Tolvane");
    const wchar_t* names[] = {
        L"bArray",
        L"bringToFront",
        L"createForm",
        L"delay",
        L"deleteForm",
        L"doEvents",
        L"enableExitHandler",
        L"exit",
        L"exitWithCode",
        L"exitWithModalResult",
        L"getCMDParams",
        L"getEnvVar",
        L"getFormNames",
        L"getGlobalVar",
        L"getSecureVar",
        L"getfilename",
        L"getfilenameUnicode",
        L"getfilenameUnix",
        L"getisMinimized",
        L"getpath",
        L"getpathUnicode",
        L"getpathUnix",
        L"gettitle",
        L"maximize",
        L"minimize",
        L"minimizeToTray",
        L"printVar",
        L"restore",
        L"say",
        L"sendToBack",
        L"setEnvVar",
        L"settitle",
        L"shake",
        L"showTips",
        L"switchFullScreen",
        L"textAreaEnhance",
    };
    EXPECT_EQ(module.methods.size(), std::size(names));
    for (const wchar_t* name : names) {
        EXPECT_NE(module.findMethod(name), nullptr) << name;
    }
}

// Catches one of the seven commands without effect doing something or answering non-empty.
TEST_F(ApplicationModuleTest, CommandsWithoutEffectAnswerEmpty) {
    for (const wchar_t* name : {L"bArray", L"deleteForm", L"doEvents", L"getfilenameUnix", L"getpathUnix",
                                L"showTips", L"textAreaEnhance"}) {
        EXPECT_EQ(call(name, {L"x", L"1", L"true"}), L"") << name;
        EXPECT_EQ(call(name), L"") << name;
    }
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(main.calls.empty());
    EXPECT_TRUE(errors().empty());
}

// Catches an off-by-one in the index range, escaping of the parameter, or parameter 0 given out.
TEST_F(ApplicationModuleTest, CommandLineParameterIndexes) {
    const wchar_t* commandLine = L"C:\\dir\\app.exe first \"two words\" a\"b";
    struct Case {
        std::int32_t index;
        std::wstring result;
    };
    const Case cases[] = {
        {0, L"\"\""},   {-1, L"\"\""}, {1, L"\"first\""}, {2, L"\"two words\""},
        {3, L"\"ab\""}, {4, L"\"\""},  {1000, L"\"\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vz::builtin::commandLineParameter(commandLine, c.index), c.result) << c.index;
    }
    // Through dispatch: the test process's own command line; missing and junk indexes give "".
    int count = 0;
    LPWSTR* own = CommandLineToArgvW(GetCommandLineW(), &count);
    const std::wstring expectedFirst = count > 1 ? L"\"" + std::wstring(own[1]) + L"\"" : L"\"\"";
    LocalFree(own);
    EXPECT_EQ(call(L"getCMDParams", {L"1"}), expectedFirst);
    EXPECT_EQ(call(L"getCMDParams", {L"abc"}), L"\"\"");
    EXPECT_EQ(call(L"getCMDParams"), L"\"\"");
}

// Catches `""` for an unset variable, a value not seen after setEnvVar, and a long value cut off.
TEST_F(ApplicationModuleTest, EnvironmentVariables) {
    const std::wstring name = L"VZ_MODULES_TEST_VARIABLE";
    SetEnvironmentVariableW(name.c_str(), nullptr);
    EXPECT_EQ(call(L"getEnvVar", {name}), L"");
    call(L"setEnvVar", {name, L"x"});
    EXPECT_EQ(call(L"getEnvVar", {name}), L"\"x\"");
    call(L"setEnvVar", {name, L"a\"b"});
    EXPECT_EQ(call(L"getEnvVar", {name}), L"\"a\"b\"");

    for (std::size_t length : {2047u, 2048u, 5000u}) {
        const std::wstring value(length, L'v');
        call(L"setEnvVar", {name, value});
        EXPECT_EQ(call(L"getEnvVar", {name}), L"\"" + value + L"\"") << length;
    }
    // One argument only: nothing is set.
    call(L"setEnvVar", {L"VZ_MODULES_TEST_ONLY_NAME"});
    EXPECT_EQ(call(L"getEnvVar", {L"VZ_MODULES_TEST_ONLY_NAME"}), L"");
    EXPECT_EQ(call(L"getEnvVar"), L"");
    SetEnvironmentVariableW(name.c_str(), nullptr);
}

// Catches wrong quoting of project variables: inner quotes, quoted values, empty and missing.
TEST_F(ApplicationModuleTest, ProjectVariables) {
    host.globals = {{L"path", L"C:\\Data"}, {L"quoted", L"\"a\""}, {L"inner", L"a\"b"}, {L"empty", L""}};
    host.secures = host.globals;
    struct Case {
        std::vector<std::wstring> arguments;
        std::wstring result;
    };
    const Case cases[] = {
        {{L"path"}, L"\"C:\\Data\""},
        {{L"quoted"}, L"\"@q@a@q@\""},
        {{L"inner"}, L"\"a\"b\""},
        {{L"empty"}, L"\"\""},
        {{L"missing"}, L"\"pelk_notfound\""},
        {{}, L"\"pelk_notfound\""},
        {{L"Path"}, L"\"pelk_notfound\""},
    };
    for (const wchar_t* method : {L"getGlobalVar", L"getSecureVar"}) {
        for (const Case& c : cases) {
            EXPECT_EQ(call(method, c.arguments), c.result) << method;
        }
    }
}

// Catches a case-insensitive "ask", a question asked without a second argument, and quitting
// after the user chose Cancel.
TEST_F(ApplicationModuleTest, ExitAsksOnlyForExactAsk) {
    const auto quits = [&] {
        std::size_t n = 0;
        for (const Call& c : host.calls) {
            n += c.operation == L"closeOrQuitMainForm" ? 1 : 0;
        }
        return n;
    };
    call(L"exit");
    call(L"exit", {L"ASK", L"Really?"});
    call(L"exit", {L"ask"});
    EXPECT_EQ(quits(), 3u);

    // Answer the real question box automatically: Cancel keeps running, OK quits.
    HHOOK hook = SetWindowsHookExW(WH_CBT, answerQuestionBox, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    boxAnswer = IDCANCEL;
    call(L"exit", {L"ask", L"Quit now?"});
    EXPECT_EQ(quits(), 3u);
    boxAnswer = IDOK;
    call(L"exit", {L"ask", L"Quit now?"});
    EXPECT_EQ(quits(), 4u);
    UnhookWindowsHookEx(hook);
}

// Catches a wrong exit code, a request without an argument, or a modal result that does not
// hide the calling form.
TEST_F(ApplicationModuleTest, ExitWithCodeAndModalResult) {
    call(L"exitWithCode", {L"5"});
    call(L"exitWithCode", {L"  -12abc"});
    call(L"exitWithCode");
    EXPECT_EQ(host.calls, (std::vector<Call>{{L"requestExit", {L"5"}}, {L"requestExit", {L"-12"}}}));

    call(L"exitWithModalResult", {L"done"}, 1);
    EXPECT_EQ(ApplicationModule::instance().modalResult(), L"done");
    EXPECT_EQ(second.count(L"hide"), 1u);
    EXPECT_EQ(main.count(L"hide"), 0u);
    call(L"exitWithModalResult", {}, 1);
    EXPECT_EQ(ApplicationModule::instance().modalResult(), L"done");
    EXPECT_EQ(second.count(L"hide"), 1u);
    ApplicationModule::instance().clearModalResult();
    EXPECT_EQ(ApplicationModule::instance().modalResult(), L"");
}

// Catches the full-screen switch acting on other texts, saving the style twice, or "false"
// without a prior "true" changing the window.
TEST_F(ApplicationModuleTest, SwitchFullScreen) {
    giveMainAWindow();
    const LONG original = GetWindowLongW(window, GWL_STYLE);
    const auto topmost = [&] { return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };

    call(L"switchFullScreen", {L"false"});
    call(L"switchFullScreen", {L"yes"});
    EXPECT_EQ(GetWindowLongW(window, GWL_STYLE), original);
    EXPECT_TRUE(main.calls.empty());

    call(L"switchFullScreen", {L"true"});
    EXPECT_TRUE(ApplicationModule::instance().fullScreen());
    EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & (WS_POPUP | WS_CAPTION | WS_THICKFRAME), WS_POPUP);
    EXPECT_TRUE(topmost());
    call(L"switchFullScreen", {L"true"});
    EXPECT_EQ(main.count(L"maximize"), 1u);

    call(L"switchFullScreen", {L"false"});
    EXPECT_FALSE(ApplicationModule::instance().fullScreen());
    EXPECT_EQ(main.count(L"restore"), 1u);
    // The style from before the first "true" is back (the second "true" saved nothing).
    EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & ~WS_MAXIMIZE, original & ~WS_MAXIMIZE);
    EXPECT_FALSE(topmost());
    call(L"switchFullScreen", {L"false"});
    EXPECT_EQ(main.count(L"restore"), 1u);
}

// Catches topmost changes that miss the main form or are inverted.
TEST_F(ApplicationModuleTest, BringToFrontAndSendToBack) {
    giveMainAWindow();
    call(L"bringToFront", {}, 1);
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    call(L"sendToBack", {}, 1);
    EXPECT_FALSE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // Without a main form nothing happens (and nothing breaks).
    host.formList = {&second};
    EXPECT_EQ(call(L"bringToFront", {}, 1), L"");
    EXPECT_EQ(call(L"shake", {L"3"}, 1), L"");
    EXPECT_EQ(call(L"switchFullScreen", {L"true"}, 1), L"");
    EXPECT_EQ(call(L"getisMinimized", {}, 1), L"");
}

// Catches window-state commands that act on the wrong form, skip the application events, or show
// a closed form again.
TEST_F(ApplicationModuleTest, WindowStates) {
    call(L"maximize", {}, 1);
    EXPECT_EQ(second.count(L"maximize"), 1u);
    EXPECT_EQ(main.count(L"maximize"), 0u);

    call(L"minimize", {}, 1);
    EXPECT_EQ(host.calls.back(), (Call{L"minimizeApplication", {L"1"}}));

    call(L"restore", {}, 1);
    EXPECT_EQ(main.count(L"restore"), 1u);
    EXPECT_EQ(second.count(L"restore"), 1u);
    // AppRestore on the main form: the handler call, then the structured event (bridge route).
    EXPECT_EQ(main.movieCalls(),
              (std::vector<Call>{{L"setCallFunctionVariable", {L"onAppRestore", L"true"}},
                                 {L"setCallFunctionVariable",
                                  {L"pelk.__dispatchEvent",
                                   L"AppRestore!}}v{}!Application!}}v{}!!}}v{}!status<{z}>true"}}}));
    EXPECT_TRUE(second.movieCalls().empty());

    // A closed form (left the registry, still in the list) is not shown again.
    vz::test::testForms(ModuleRegistry::instance()).remove(1);
    call(L"restore");
    EXPECT_EQ(second.count(L"restore"), 1u);
    EXPECT_EQ(main.count(L"restore"), 2u);
    vz::test::testForms(ModuleRegistry::instance()).add(1, &second);

    // Direct route: the handler call goes through the event callback.
    main.calls.clear();
    main.flash9Ready = true;
    call(L"restore");
    ASSERT_EQ(main.movieCalls().size(), 2u);
    EXPECT_EQ(main.movieCalls()[0].operation, L"invokeMovieCallback");
    EXPECT_NE(main.movieCalls()[0].arguments[0].find(L"onAppRestore!}}v{}!true"), std::wstring::npos);
    EXPECT_EQ(main.movieCalls()[1].operation, L"setCallFunctionVariable");

    struct Case {
        std::wstring state;
        std::wstring result;
    };
    for (const Case& c : {Case{L"min", L"true"}, Case{L"max", L"false"}, Case{L"nor", L"false"}}) {
        main.windowState = c.state;
        EXPECT_EQ(call(L"getisMinimized", {}, 1), c.result) << c.state;
    }
}

// Catches a flag set by case-insensitive compare, or set without an argument.
TEST_F(ApplicationModuleTest, MinimizeToTrayFlag) {
    call(L"minimizeToTray", {L"true"});
    call(L"minimizeToTray", {L"TRUE"});
    call(L"minimizeToTray", {L"1"});
    call(L"minimizeToTray");
    EXPECT_EQ(host.calls, (std::vector<Call>{{L"setMinimizeToTray", {L"true"}},
                                             {L"setMinimizeToTray", {L"false"}},
                                             {L"setMinimizeToTray", {L"false"}}}));
}

// Catches title, shake and exit handler reaching the wrong object, and the title not read back.
TEST_F(ApplicationModuleTest, TitleShakeAndExitHandler) {
    call(L"settitle", {L"New title"}, 1);
    call(L"settitle", {}, 1);
    EXPECT_EQ(host.calls, (std::vector<Call>{{L"setTitle", {L"New title"}}}));
    host.titleText = L"Read back";
    EXPECT_EQ(call(L"gettitle", {}, 1), L"Read back");
    call(L"shake", {L"-3"}, 1);
    call(L"shake", {}, 1);
    EXPECT_EQ(main.calls, (std::vector<Call>{{L"shake", {L"-3"}}}));
    call(L"enableExitHandler", {}, 1);
    EXPECT_EQ(second.count(L"enableExitHandler"), 1u);
    EXPECT_EQ(main.count(L"enableExitHandler"), 0u);
}

class TempFile {
public:
    explicit TempFile(const std::string& content) {
        path_ =
            std::filesystem::temp_directory_path() / ("vz_movie_" + std::to_string(GetTickCount()) + ".swf");
        std::ofstream(path_, std::ios::binary) << content;
    }
    ~TempFile() { std::filesystem::remove(path_); }
    std::wstring path() const { return path_.wstring(); }

private:
    std::filesystem::path path_;
};

// Catches createForm creating with too few arguments, a duplicate name or an unreadable movie,
// and a wrong keyword table or number reading.
TEST_F(ApplicationModuleTest, CreateForm) {
    TempFile movie("FWS movie bytes");
    const std::wstring path = movie.path();

    EXPECT_EQ(call(L"createForm", {L"third", L"standard", path, L"1", L"2", L"3"}), L"false");
    EXPECT_EQ(call(L"createForm", {L"second", L"standard", path, L"1", L"2", L"3", L"4"}), L"false");
    EXPECT_EQ(call(L"createForm", {L"third", L"standard", path + L".missing", L"1", L"2", L"3", L"4"}),
              L"false");
    EXPECT_TRUE(host.createRequests.empty());

    struct Case {
        std::wstring keyword;
        std::int32_t frameStyle, windowKind;
    };
    const Case cases[] = {
        {L"standard", 0, 0},     {L"sizeablestandard", 1, 0}, {L"tool", 2, 0},
        {L"sizeabletool", 3, 0}, {L"dialog", 4, 0},           {L"noborder", 5, 0},
        {L"transparent", 0, 3},  {L"Transparent", 0, 0},      {L"", 0, 0},
    };
    for (const Case& c : cases) {
        host.createRequests.clear();
        EXPECT_EQ(call(L"createForm", {L"third", c.keyword, path, L"10", L" -20", L"640px", L"abc"}),
                  L"true");
        ASSERT_EQ(host.createRequests.size(), 1u);
        const vz::RunTimeFormRequest& request = host.createRequests[0];
        EXPECT_EQ(request.frameStyle, c.frameStyle) << c.keyword;
        EXPECT_EQ(request.windowKind, c.windowKind) << c.keyword;
        EXPECT_EQ(request.name, L"third");
        EXPECT_EQ(request.x, 10);
        EXPECT_EQ(request.y, -20);
        EXPECT_EQ(request.width, 640);
        EXPECT_EQ(request.height, 0);
        EXPECT_EQ(std::string(request.movie.begin(), request.movie.end()), "FWS movie bytes");
    }
    host.createSucceeds = false;
    EXPECT_EQ(call(L"createForm", {L"third", L"standard", path, L"1", L"2", L"3", L"4"}), L"false");
}

// Catches closed forms listed, "|" or double quotes in names breaking the array, and the last id
// (the form count itself) skipped.
TEST_F(ApplicationModuleTest, FormNames) {
    EXPECT_EQ(call(L"getFormNames"), L"[\"main\",\"second\"]");
    FakeForm odd(2, L"a|b\"c");
    host.formList.push_back(&odd);
    vz::test::testForms(ModuleRegistry::instance()).add(2, &odd);
    EXPECT_EQ(call(L"getFormNames"), L"[\"main\",\"second\",\"a\",\"b@q@c\"]");
    vz::test::testForms(ModuleRegistry::instance()).remove(1);
    EXPECT_EQ(call(L"getFormNames"), L"[\"main\",\"a\",\"b@q@c\"]");
    // A form registered under the id equal to the count is still listed.
    FakeForm late(3, L"late");
    vz::test::testForms(ModuleRegistry::instance()).add(3, &late);
    EXPECT_EQ(call(L"getFormNames"), L"[\"main\",\"a\",\"b@q@c\",\"late\"]");
    vz::test::testForms(ModuleRegistry::instance()).remove(2);
    vz::test::testForms(ModuleRegistry::instance()).remove(3);
    vz::test::testForms(ModuleRegistry::instance()).remove(0);
    EXPECT_EQ(call(L"getFormNames", {}, 1), L"");
}

// Catches a delay of 0 or a negative one read as a huge unsigned wait (the test would hang).
TEST_F(ApplicationModuleTest, DelayZeroAndNegativeReturnAtOnce) {
    const auto start = std::chrono::steady_clock::now();
    for (const wchar_t* value : {L"0", L"-1", L"-2147483648", L"abc"}) {
        EXPECT_EQ(call(L"delay", {value}), L"");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    const auto before = std::chrono::steady_clock::now();
    call(L"delay", {L"60"});
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(50));
}

// Catches a file name or path taken from the wrong module or cut at the wrong place.
TEST_F(ApplicationModuleTest, FileNameAndPath) {
    wchar_t buffer[4096];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 4096);
    const std::wstring full(buffer, length);
    EXPECT_EQ(call(L"getpath"), full);
    EXPECT_EQ(call(L"getpathUnicode"), full);
    EXPECT_EQ(call(L"getfilename"), full.substr(full.rfind(L'\\') + 1));
    EXPECT_EQ(call(L"getfilenameUnicode"), full.substr(full.rfind(L'\\') + 1));
    EXPECT_NE(call(L"getfilename").find(L".exe"), std::wstring::npos);
}

// Catches printVar or say failing loudly (a crash or a result) when no printer or voice exists.
TEST_F(ApplicationModuleTest, PrintAndSayAnswerEmptyWhateverTheSystemHas) {
    EXPECT_EQ(call(L"printVar", {L"a\rb\r"}), L"");
    EXPECT_EQ(call(L"printVar", {L"a\rb\r", L"false"}), L"");
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    EXPECT_EQ(call(L"say", {L"hi"}), L"");
    EXPECT_EQ(call(L"say"), L"");
    CoUninitialize();
}

// Catches a method run for a form id that is not registered.
TEST_F(ApplicationModuleTest, UnknownFormRunsNothing) {
    EXPECT_EQ(call(L"exitWithCode", {L"3"}, 7), L"");
    EXPECT_EQ(call(L"getfilename", {}, 7), L"");
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(errors().empty());
}

} // namespace
