// The player host with the player control from resource BIN 135, in windowed and transparent
// player windows: operations reach the control (its transcript shows them), variables and
// function calls round-trip, a movie's call arrives at the form as WM_NOTIFY 5114 and the form's
// answer reaches the movie, resources come from the form's handler, malformed movies are
// refused, the stage is on screen, and unloading leaves nothing behind.
#include "player_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/thread_count.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlwapi.h>

#include <algorithm>
#include <thread>

namespace {

using vz::ActiveXPlayerHost;
using vz::test::hostMovie;
using vz::test::jsonString;
using vz::test::makeMovie;
using vz::test::MovieRecipe;
using vz::test::pumpFor;
using vz::test::pumpUntil;
using vz::test::TestForm;

// Set before any control exists: the control opens its transcript when it is created.
vz::test::TranscriptFile transcript;

class Environment : public ::testing::Environment {
public:
    void SetUp() override { OleInitialize(nullptr); }
    void TearDown() override { OleUninitialize(); }
};
const auto* environment = ::testing::AddGlobalTestEnvironment(new Environment);

// Transcript lines holding `needle`.
std::vector<std::string> linesWith(const std::string& text, const std::string& needle) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (line.find(needle) != std::string::npos) {
            out.push_back(line);
        }
        start = end + 1;
    }
    return out;
}

bool opLogged(const std::string& text, const std::string& op, bool ok = true) {
    for (const auto& line : linesWith(text, "\"op\":" + jsonString(op))) {
        if (line.find(ok ? "\"ok\":true" : "\"ok\":false") != std::string::npos) {
            return true;
        }
    }
    return false;
}

class ActiveXPlayerHostTest : public ::testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite() { host = vz::test::loadHostFromResource().release(); }
    static void TearDownTestSuite() {
        delete host;
        host = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(host, nullptr) << "player control (BIN 135) did not load";
        transparent = GetParam();
        if (transparent && !host->transparencyAvailable()) {
            GTEST_SKIP() << "no layered windows on this display";
        }
        form = std::make_unique<TestForm>(60, 60, 240, 180);
        ASSERT_NE(form->window, nullptr);
        form->host = host;
        player = makePlayer(*form);
        ASSERT_NE(player, nullptr);
        transcript.fresh();
    }
    void TearDown() override {
        if (player && IsWindow(player)) {
            DestroyWindow(player);
        }
        form.reset();
        pumpFor(20);
    }

    bool load(const MovieRecipe& recipe) {
        const auto bytes = makeMovie(recipe);
        return !bytes.empty() && host->putMovieFromMemory(player, bytes.data(), bytes.size());
    }
    // Loads and lets the script run up to its end (functions are registered as it runs).
    bool loadAndRun(MovieRecipe recipe) {
        recipe.script += "set script.ready yes\n";
        return load(recipe) &&
               pumpUntil([&] { return host->getVariable(player, L"script.ready") == L"yes"; });
    }

    // A player of this test's mode over the whole of `on`, shown as its form would show it.
    HWND makePlayer(const TestForm& on) const {
        if (!transparent) {
            RECT client;
            GetClientRect(on.window, &client);
            return host->createWindowedPlayer(on.window, client);
        }
        RECT r;
        GetWindowRect(on.window, &r);
        HWND made =
            host->createTransparentPlayer(on.window, r.left, r.top, r.right - r.left, r.bottom - r.top);
        if (made) {
            ShowWindow(made, SW_SHOWNOACTIVATE);
        }
        return made;
    }

    static ActiveXPlayerHost* host;
    bool transparent = false;
    std::unique_ptr<TestForm> form;
    HWND player = nullptr;
};
ActiveXPlayerHost* ActiveXPlayerHostTest::host = nullptr;

INSTANTIATE_TEST_SUITE_P(Modes, ActiveXPlayerHostTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Transparent" : "Windowed";
                         });

// Catches: a windowed player not parented to the form, its inner window missing, a transparent
// player not an owned layered pop-up.
TEST_P(ActiveXPlayerHostTest, WindowShapeFollowsTheMode) {
    EXPECT_TRUE(host->isPlayerWindow(player));
    EXPECT_FALSE(host->isPlayerWindow(form->window));
    const LONG_PTR style = GetWindowLongPtrW(player, GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrW(player, GWL_EXSTYLE);
    if (transparent) {
        EXPECT_TRUE(style & WS_POPUP);
        EXPECT_TRUE(exStyle & WS_EX_LAYERED);
        EXPECT_EQ(GetWindow(player, GW_OWNER), form->window);
        EXPECT_EQ(host->innerWindow(player), player);
    } else {
        EXPECT_TRUE(style & WS_CHILD);
        EXPECT_EQ(GetParent(player), form->window);
        HWND inner = host->innerWindow(player);
        ASSERT_NE(inner, nullptr);
        EXPECT_NE(inner, player);
        EXPECT_EQ(GetParent(inner), player);
    }
    EXPECT_EQ(host->innerWindow(form->window), nullptr);
}

// Catches: a resized player window not passing its new rectangle to the control (the inner
// window keeps its old size).
TEST_P(ActiveXPlayerHostTest, ControlFollowsThePlayerWindowsSize) {
    ASSERT_TRUE(load(hostMovie()));
    SetWindowPos(player, nullptr, 0, 0, 150, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    pumpFor(50);
    RECT client;
    GetClientRect(host->innerWindow(player), &client);
    EXPECT_EQ(client.right, 150);
    EXPECT_EQ(client.bottom, 100);
}

// Catches: an operation sent under a wrong name, with wrong arguments, or not at all.
TEST_P(ActiveXPlayerHostTest, EveryOperationReachesTheControl) {
    MovieRecipe recipe = hostMovie();
    recipe.frames = 4;
    recipe.labels = {{1, "second"}};
    recipe.script = "function echo got-${_arg1}\n";
    ASSERT_TRUE(loadAndRun(recipe));
    const std::string loaded = transcript.fresh();
    EXPECT_TRUE(opLogged(loaded, "Movie")) << loaded;

    struct Case {
        const char* op;
        std::function<bool()> run;
        const char* argument; // a piece of the logged arguments ("" = not checked)
    };
    const Case cases[] = {
        {"Base", [&] { return host->putBase(player, L"C:\\app"); }, "C:\\\\app"},
        {"Scale", [&] { return host->putScale(player, L"ExactFit"); }, "ExactFit"},
        {"BackgroundColor", [&] { return host->putBackgroundColor(player, RGB(0x12, 0x34, 0x56)); },
         "1193046"}, // 0x123456: the Windows colour turned into 0x00RRGGBB
        {"FlashVars", [&] { return host->putFlashVars(player, L"a=1&b=2"); }, "a=1&b=2"},
        {"Menu", [&] { return host->putStandardMenu(player, true); }, "true"},
        {"SetVariable", [&] { return host->setVariable(player, L"v", L"1"); }, "\"v\""},
        {"GetVariable", [&] { return host->getVariable(player, L"v").has_value(); }, "\"v\""},
        {"CallFunction",
         [&] {
             return host
                 ->callFunction(player,
                                L"<invoke name=\"echo\" "
                                L"returntype=\"xml\"><arguments><string>x</string></arguments></invoke>")
                 .has_value();
         },
         "echo"},
        {"Stop", [&] { return host->stop(player); }, ""},
        {"Play", [&] { return host->play(player); }, ""},
        {"GotoFrame", [&] { return host->gotoFrame(player, 2); }, "2"},
        {"TGotoLabel", [&] { return host->gotoLabel(player, L"/", L"second"); }, "second"},
        {"ScaleMode", [&] { return host->setScaleMode(player, 1); }, "1"},
        {"AlignMode", [&] { return host->setAlignMode(player, 5); }, "5"},
        {"BGColor", [&] { return host->setBackgroundColorText(player, L"#00FF00"); }, "#00FF00"},
        {"CurrentFrame", [&] { return host->currentFrame(player).has_value(); }, ""},
        {"TotalFrames", [&] { return host->totalFrames(player) == 4; }, ""},
        {"ReadyState", [&] { return host->readyState(player) == 4; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        EXPECT_TRUE(c.run());
        const std::string text = transcript.fresh();
        EXPECT_TRUE(opLogged(text, c.op)) << text;
        if (*c.argument) {
            EXPECT_NE(text.find(c.argument), std::string::npos) << text;
        }
    }
    if (!transparent) {
        // Windowed players are switched to "opaque" by the form after creation.
        EXPECT_TRUE(host->putWMode(player, L"opaque"));
        EXPECT_TRUE(opLogged(transcript.fresh(), "WMode"));
    }
    // Outside a call there is nothing to answer: the control refuses and the host says so.
    EXPECT_FALSE(host->setReturnValue(player, L"<string>x</string>"));
    EXPECT_TRUE(opLogged(transcript.fresh(), "SetReturnValue", false));
    // Operations on a window that is not a player fail cleanly.
    EXPECT_FALSE(host->stop(form->window));
    EXPECT_FALSE(host->getVariable(nullptr, L"v").has_value());
}

// Catches: values lost or mangled between SetVariable and GetVariable (non-ASCII included), or
// a missing variable reported as an empty value.
TEST_P(ActiveXPlayerHostTest, VariablesRoundTrip) {
    ASSERT_TRUE(load(hostMovie()));
    const std::wstring values[] = {L"hello", L"", L"gr\u00fc\u00dfe \u2713 \"quoted\" <x/>"};
    for (const auto& value : values) {
        EXPECT_TRUE(host->setVariable(player, L"pelk.value", value));
        EXPECT_EQ(host->getVariable(player, L"pelk.value"), value);
    }
    EXPECT_FALSE(host->getVariable(player, L"never.set").has_value());
}

// Catches: CallFunction's answer not returned, or not cut to 1023 characters.
TEST_P(ActiveXPlayerHostTest, CallFunctionReturnsTheScriptsAnswer) {
    MovieRecipe recipe = hostMovie();
    recipe.script = "function echo got-${_arg1}\nfunction big " + std::string(2000, 'z') + "\n";
    ASSERT_TRUE(loadAndRun(recipe));
    auto answer = host->callFunction(
        player,
        L"<invoke name=\"echo\" returntype=\"xml\"><arguments><string>abc</string></arguments></invoke>");
    ASSERT_TRUE(answer.has_value());
    EXPECT_NE(answer->find(L"got-abc"), std::wstring::npos) << std::string(answer->begin(), answer->end());
    auto big = host->callFunction(
        player, L"<invoke name=\"big\" returntype=\"xml\"><arguments></arguments></invoke>");
    ASSERT_TRUE(big.has_value());
    EXPECT_EQ(big->size(), vz::kCallFunctionAnswerLimit);
    EXPECT_FALSE(
        host->callFunction(player, L"<invoke name=\"nobody\" returntype=\"xml\"></invoke>").has_value());
}

// Catches: a scripted call not reaching the form as WM_NOTIFY 5114, its text altered, the
// sender wrong, or the form's SetReturnValue answer not arriving in the movie.
TEST_P(ActiveXPlayerHostTest, ScriptedCallReachesTheFormAndItsAnswerTheMovie) {
    const std::string request = "<invoke name=\"pelk.hasEI\" returntype=\"xml\"><arguments><string>a &amp; "
                                "b</string></arguments></invoke>";
    MovieRecipe recipe = hostMovie();
    recipe.script = "call >reply " + request + "\nset done yes\n";
    form->answer = L"<string>world &quot;1&quot;</string>";
    ASSERT_TRUE(load(recipe));
    ASSERT_TRUE(pumpUntil([&] { return host->getVariable(player, L"done") == L"yes"; }));
    ASSERT_EQ(form->requests.size(), 1u);
    EXPECT_EQ(form->requests[0], std::wstring(request.begin(), request.end()));
    EXPECT_EQ(form->senders[0], player);
    EXPECT_TRUE(form->answered);
    EXPECT_EQ(host->getVariable(player, L"reply"), form->answer);
    const std::string text = transcript.fresh();
    EXPECT_FALSE(linesWith(text, "\"request\":" + jsonString(request)).empty()) << text;
    EXPECT_FALSE(linesWith(text, "\"answer\":" + jsonString("<string>world &quot;1&quot;</string>")).empty())
        << text;
}

// Catches: a form that does not answer making the movie see a stale answer instead of the empty
// result.
TEST_P(ActiveXPlayerHostTest, UnansweredCallGivesTheMovieAnEmptyResult) {
    MovieRecipe recipe = hostMovie();
    recipe.script = "set reply stale\ncall >reply first\ncall >second second\nset done yes\n";
    form->answerFor = [](const std::wstring& request) -> std::optional<std::wstring> {
        if (request == L"first") {
            return L"one";
        }
        return std::nullopt; // no SetReturnValue at all
    };
    ASSERT_TRUE(load(recipe));
    ASSERT_TRUE(pumpUntil([&] { return host->getVariable(player, L"done") == L"yes"; }));
    EXPECT_EQ(host->getVariable(player, L"reply"), L"one");
    EXPECT_EQ(host->getVariable(player, L"second"), L"");
}

// Catches: a crash or a dangling site when the form destroys the player while answering its call.
TEST_P(ActiveXPlayerHostTest, FormMayDestroyThePlayerDuringACall) {
    MovieRecipe recipe = hostMovie();
    recipe.script = "call bye\ncall after\n";
    HWND victim = player;
    form->answerFor = [victim](const std::wstring&) -> std::optional<std::wstring> {
        DestroyWindow(victim);
        return std::nullopt;
    };
    ASSERT_TRUE(load(recipe));
    EXPECT_TRUE(pumpUntil([&] { return !IsWindow(victim); }));
    pumpFor(100);
    EXPECT_EQ(form->requests.size(), 1u);
    EXPECT_TRUE(IsWindow(form->window));
    player = nullptr;
}

// Catches: resources not asked of the player's handler, the URL altered, a failing handler
// reported as success, a replaced handler still consulted, or another player's handler consulted.
TEST_P(ActiveXPlayerHostTest, ResourcesComeFromThePlayersHandler) {
    MovieRecipe recipe = hostMovie();
    recipe.frames = 5;
    const auto movie = makeMovie(recipe);
    int replacedCalls = 0;
    host->setResourceHandler(player, [&](const std::wstring&) -> vz::ComPtr<IStream> {
        ++replacedCalls;
        return nullptr;
    });
    std::vector<std::wstring> asked;
    host->setResourceHandler(player, [&](const std::wstring& url) -> vz::ComPtr<IStream> {
        asked.push_back(url);
        if (url != L"http://vzhost/dir/movie.swf") {
            return nullptr;
        }
        vz::ComPtr<IStream> stream;
        stream.attach(SHCreateMemStream(movie.data(), static_cast<UINT>(movie.size())));
        return stream;
    });
    TestForm otherForm(320, 60, 160, 120);
    HWND otherPlayer = makePlayer(otherForm);
    ASSERT_NE(otherPlayer, nullptr);
    int otherCalls = 0;
    host->setResourceHandler(otherPlayer, [&](const std::wstring&) -> vz::ComPtr<IStream> {
        ++otherCalls;
        return nullptr;
    });

    EXPECT_TRUE(host->putMovie(player, L"http://vzhost/dir/movie.swf"));
    EXPECT_EQ(host->totalFrames(player), 5);
    EXPECT_FALSE(host->putMovie(player, L"http://vzhost/missing.swf"));
    EXPECT_TRUE(host->loadMovie(player, 1, L"http://vzhost/dir/movie.swf"));
    ASSERT_GE(asked.size(), 3u);
    EXPECT_EQ(asked[0], L"http://vzhost/dir/movie.swf");
    EXPECT_EQ(asked[1], L"http://vzhost/missing.swf");
    EXPECT_EQ(replacedCalls, 0);
    EXPECT_EQ(otherCalls, 0);
    host->destroyPlayer(otherPlayer);
}

// Catches: a player window not given back by destroyPlayer, or any other window destroyed by it
// (the form's own window handed over by mistake).
TEST_P(ActiveXPlayerHostTest, DestroyPlayerDestroysPlayersOnly) {
    host->destroyPlayer(form->window);
    host->destroyPlayer(nullptr);
    EXPECT_TRUE(IsWindow(form->window));
    host->destroyPlayer(player);
    EXPECT_FALSE(IsWindow(player));
    EXPECT_FALSE(host->isPlayerWindow(player));
    player = nullptr;
}

// Catches: a URL the player's handler leaves to the control answered "not found" (the control
// then never loads it, as a real player could not load network content), or "not mine" turned
// into anything but the standard "use the default handler" code: the control loads such a URL
// itself, here from a server on the loopback, while "not found" stays final.
TEST_P(ActiveXPlayerHostTest, UrlsTheHandlerLeavesToTheControlAreLoadedByIt) {
    MovieRecipe recipe = hostMovie();
    recipe.frames = 6;
    vz::test::LoopbackHttpServer server({{"/net.swf", {200, makeMovie(recipe)}}});
    ASSERT_NE(server.port(), 0);
    const std::wstring networkUrl = server.url("/net.swf");
    std::vector<std::wstring> asked;
    host->setResourceHandler(player, [&](const std::wstring& url) -> vz::ResourceAnswer {
        asked.push_back(url);
        return url == networkUrl ? vz::ResourceAnswer::notMine() : vz::ResourceAnswer();
    });
    EXPECT_TRUE(host->putMovie(player, networkUrl));
    EXPECT_EQ(host->totalFrames(player), 6);
    EXPECT_EQ(server.requests(), std::vector<std::string>{"/net.swf"});
    EXPECT_FALSE(host->putMovie(player, server.url("/other.swf")));
    EXPECT_EQ(server.requests(), std::vector<std::string>{"/net.swf"}); // not found: nothing fetched
    EXPECT_EQ(asked, (std::vector<std::wstring>{networkUrl, server.url("/other.swf")}));
}

// Catches: malformed or truncated movie bytes crashing the player or being reported as loaded.
// (Movies the player plays although damaged, such as a file shorter than its header says, are the
// control's test's business.)
TEST_P(ActiveXPlayerHostTest, MalformedMoviesAreRefused) {
    const auto good = makeMovie(hostMovie());
    ASSERT_FALSE(good.empty());
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    std::vector<unsigned char> badZlib = good;
    badZlib[0] = 'C'; // claims compression, but the body is not zlib
    std::vector<unsigned char> tiny = good;
    tiny[4] = 9; // header length below that of any movie
    tiny[5] = 0;
    const Case cases[] = {
        {"one byte", {'F'}},
        {"signature only", {'F', 'W', 'S'}},
        {"header cut", std::vector<unsigned char>(good.begin(), good.begin() + 10)},
        {"half a movie", std::vector<unsigned char>(good.begin(), good.begin() + good.size() / 2)},
        {"not a movie", std::vector<unsigned char>(64, 0x5A)},
        {"bad zlib", badZlib},
        {"length below any movie", tiny},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(host->putMovieFromMemory(player, c.bytes.data(), c.bytes.size()));
        EXPECT_TRUE(IsWindow(player));
    }
    EXPECT_FALSE(host->putMovieFromMemory(player, nullptr, 10));
    EXPECT_FALSE(host->putMovieFromMemory(player, good.data(), 0));
    // The player still plays a good movie afterwards.
    EXPECT_TRUE(host->putMovieFromMemory(player, good.data(), good.size()));
    EXPECT_EQ(host->readyState(player), 4);
}

// Catches: a movie given from memory that can be fetched only once (the stream handed out the
// first time is at its end, or was a one-time copy), so a reload by its URL finds nothing.
TEST_P(ActiveXPlayerHostTest, MemoryMovieLoadsAgainByItsUrl) {
    MovieRecipe recipe = hostMovie();
    recipe.script = "set from.memory yes\n";
    ASSERT_TRUE(load(recipe));
    const std::optional<vz::Variant> movie = host->getProperty(player, L"Movie");
    ASSERT_TRUE(movie.has_value());
    ASSERT_EQ(movie->get()->vt, VT_BSTR);
    const std::wstring url(movie->get()->bstrVal, SysStringLen(movie->get()->bstrVal));
    ASSERT_FALSE(url.empty());
    for (const long level : {1L, 0L, 0L}) {
        SCOPED_TRACE(level);
        EXPECT_TRUE(host->loadMovie(player, level, url));
        EXPECT_EQ(host->readyState(player), 4);
    }
    EXPECT_TRUE(pumpUntil([&] { return host->getVariable(player, L"from.memory") == L"yes"; }));
}

bool isRed(COLORREF c) {
    return GetRValue(c) > 200 && GetGValue(c) < 60 && GetBValue(c) < 60;
}

// Catches: nothing drawn on screen (no in-place window, no layered update), or the stage drawn in
// the wrong colour or place.
TEST_P(ActiveXPlayerHostTest, ScreenShowsTheStage) {
    MovieRecipe recipe = hostMovie();
    recipe.background = 0xFF0000;
    recipe.width = 240;
    recipe.height = 180;
    ASSERT_TRUE(load(recipe));
    pumpFor(300);
    RECT r;
    GetWindowRect(player, &r);
    HDC screen = GetDC(nullptr);
    int red = 0;
    const POINT probes[] = {{20, 20},
                            {r.right - r.left - 20, 20},
                            {20, r.bottom - r.top - 20},
                            {r.right - r.left - 20, r.bottom - r.top - 20},
                            {60, 90}};
    std::string seen;
    for (POINT p : probes) {
        const COLORREF c = GetPixel(screen, r.left + p.x, r.top + p.y);
        red += isRed(c) ? 1 : 0;
        seen += std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," +
                std::to_string(GetBValue(c)) + " ";
    }
    ReleaseDC(nullptr, screen);
    EXPECT_GE(red, 4) << seen;
    if (transparent) {
        // Layer alpha 0 leaves only the (white) form behind the player visible.
        ASSERT_TRUE(host->setLayerAlpha(player, 0));
        pumpFor(100);
        HDC again = GetDC(nullptr);
        const COLORREF c = GetPixel(again, r.left + 20, r.top + 20);
        ReleaseDC(nullptr, again);
        EXPECT_FALSE(isRed(c)) << GetRValue(c) << "," << GetGValue(c) << "," << GetBValue(c);
    }
}

// Catches: input to a transparent player not forwarded to the windowless control.
TEST_P(ActiveXPlayerHostTest, TransparentPlayerForwardsInput) {
    if (!transparent) {
        GTEST_SKIP() << "a windowed control receives its input in its own window";
    }
    ASSERT_TRUE(load(hostMovie()));
    transcript.fresh();
    SendMessageW(player, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 12));
    SendMessageW(player, WM_LBUTTONUP, 0, MAKELPARAM(10, 12));
    SendMessageW(player, WM_KEYDOWN, 'A', 0);
    const std::string text = transcript.fresh();
    EXPECT_GE(linesWith(text, "\"ev\":\"input\"").size(), 3u) << text;
}

// Catches: layer alpha not clamped, or a call from another thread (the fade thread) drawing off
// the window's thread or deadlocking.
TEST_P(ActiveXPlayerHostTest, LayerAlphaIsClampedAndWorksFromAnotherThread) {
    if (!transparent) {
        EXPECT_FALSE(host->setLayerAlpha(player, 10));
        EXPECT_EQ(host->layerAlpha(player), 0);
        return;
    }
    ASSERT_TRUE(load(hostMovie()));
    EXPECT_TRUE(host->setLayerAlpha(player, 128));
    EXPECT_EQ(host->layerAlpha(player), 128);
    EXPECT_TRUE(host->setLayerAlpha(player, -5));
    EXPECT_EQ(host->layerAlpha(player), 0);
    bool done = false;
    bool result = false;
    std::thread fader([&] {
        result = host->setLayerAlpha(player, 300);
        done = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return done; }));
    fader.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(host->layerAlpha(player), 255);
}

// Catches: a player window destroyed with its form leaving the control active (the host must
// tear it down on WM_DESTROY).
TEST_P(ActiveXPlayerHostTest, DestroyingTheFormTearsThePlayerDown) {
    ASSERT_TRUE(load(hostMovie()));
    transcript.fresh();
    DestroyWindow(form->window);
    EXPECT_FALSE(IsWindow(player));
    const std::string text = transcript.fresh();
    EXPECT_TRUE(opLogged(text, "Unadvise") || text.find("Unadvise") != std::string::npos) << text;
    EXPECT_NE(text.find("\"ev\":\"destroy\""), std::string::npos) << text;
    player = nullptr;
}

BOOL CALLBACK countWindow(HWND, LPARAM p) {
    ++*reinterpret_cast<std::size_t*>(p);
    return TRUE;
}

std::size_t windowCount() {
    std::size_t count = 0;
    EnumThreadWindows(GetCurrentThreadId(), &countWindow, reinterpret_cast<LPARAM>(&count));
    for (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); w;
         w = FindWindowExW(HWND_MESSAGE, w, nullptr, nullptr)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        count += pid == GetCurrentProcessId() ? 1 : 0;
    }
    return count;
}

// Catches: the control's code, threads or windows (its frame-timer window included) outliving
// the unload.
TEST(ActiveXPlayerHostLifetime, LoadFromResourceAndUnloadLeavesNothingBehind) {
    const std::size_t threadsBefore = vz::test::threadCount();
    const std::size_t windowsBefore = windowCount();
    const void* code = nullptr;
    {
        auto host = vz::test::loadHostFromResource();
        ASSERT_TRUE(host);
        code = host->codeAddress();
        ASSERT_NE(code, nullptr);
        TestForm form;
        HWND player = host->createWindowedPlayer(form.window, RECT{0, 0, 200, 150});
        ASSERT_NE(player, nullptr);
        const auto movie = makeMovie(hostMovie());
        EXPECT_TRUE(host->putMovieFromMemory(player, movie.data(), movie.size()));
        pumpFor(100);
        EXPECT_GT(windowCount(), windowsBefore);
        // The form keeps its player until the host unloads: the host destroys it first.
    }
    pumpFor(50);
    EXPECT_EQ(vz::test::threadCount(), threadsBefore);
    EXPECT_EQ(windowCount(), windowsBefore);
    MEMORY_BASIC_INFORMATION info{};
    ASSERT_NE(VirtualQuery(code, &info, sizeof(info)), 0u);
    EXPECT_EQ(info.State, static_cast<DWORD>(MEM_FREE));
}

// Catches: a control that cannot be mapped from memory (native TLS) not loaded through the
// private-file fallback, or its file and folder left behind after unload.
TEST(ActiveXPlayerHostLifetime, NativeTlsControlLoadsFromAPrivateFileAndCleansUp) {
    auto bytes = vz::test::resourceCopy(135);
    ASSERT_TRUE(vz::test::growTlsTemplate(bytes, 4096));
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring pattern = std::wstring(temp) + L"vzp*.tmp";
    auto privateFolders = [&] {
        std::vector<std::wstring> found;
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW(pattern.c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                found.emplace_back(data.cFileName);
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
        return found;
    };
    const auto before = privateFolders();
    {
        auto host = ActiveXPlayerHost::load(bytes.data(), bytes.size());
        ASSERT_TRUE(host);
        EXPECT_EQ(privateFolders().size(), before.size() + 1);
        TestForm form;
        HWND player = host->createWindowedPlayer(form.window, RECT{0, 0, 200, 150});
        ASSERT_NE(player, nullptr);
        const auto movie = makeMovie(hostMovie());
        EXPECT_TRUE(host->putMovieFromMemory(player, movie.data(), movie.size()));
        EXPECT_EQ(host->readyState(player), 4);
        DestroyWindow(player);
    }
    EXPECT_EQ(privateFolders(), before);
}

// Catches: bytes that are no control accepted, or a crash on them.
TEST(ActiveXPlayerHostLifetime, LoadRefusesBytesThatAreNoControl) {
    const unsigned char junk[] = {'M', 'Z', 0, 0, 1, 2, 3};
    EXPECT_FALSE(ActiveXPlayerHost::load(junk, sizeof(junk)));
    EXPECT_FALSE(ActiveXPlayerHost::load(nullptr, 100));
    // A DLL without DllGetClassObject (the loader's test DLL) is no control either.
    const auto dll = vz::test::resourceCopy(200);
    ASSERT_FALSE(dll.empty());
    EXPECT_FALSE(ActiveXPlayerHost::load(dll.data(), dll.size()));
}

} // namespace
