// Engine mode of the control, hosted by the test container under Wine against the fake engine
// (tests/player/fake_engine.py, a Linux program the control starts itself when nothing listens):
// loading through the bind host, calls and their answers, the movie's calls out through
// FlashCall and SetReturnValue with the host calling back into the movie meanwhile, URLs the
// movie loads fetched through the site, and the faults: a refused movie, no engine, an engine
// that dies in the middle of a call, a control closed from inside a delivery.
#include "tests/player/test_container.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace vz::player::test {
namespace {

// A port nobody listens at now: bound and let go.
unsigned short freePort() {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::closesocket(s);
    ::WSACleanup();
    return ntohs(address.sin_port);
}

const std::wstring kMovieUrl = L"http://movies.test/main.swf";

class PlayerEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One engine for the run, on a port of its own: test processes side by side do not meet.
        port_ = freePort();
    }

    void SetUp() override {
        ::OleInitialize(nullptr);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = std::string("engine_") + info->name();
        transcript_ = tempPath(std::wstring(name.begin(), name.end()) + L".jsonl");
        ::DeleteFileW(transcript_.c_str());
        ::SetEnvironmentVariableW(L"VZ_PLAYER_TRANSCRIPT", transcript_.c_str());
        ::SetEnvironmentVariableW(L"VZ_PLAYER_ENGINE", L"ruffle");
        const std::wstring address = L"127.0.0.1:" + std::to_wstring(port_);
        ::SetEnvironmentVariableW(L"VZ_PLAYER_ENGINE_ADDRESS", address.c_str());
        ::SetEnvironmentVariableW(L"VZ_PLAYER_ENGINE_COMMAND", VZ_FAKE_ENGINE);
        static HWND shared = createHostWindow(300, 200);
        host_ = shared;
        ASSERT_NE(host_, nullptr);
    }

    void TearDown() override {
        stop();
        for (const wchar_t* name : {L"VZ_PLAYER_TRANSCRIPT", L"VZ_PLAYER_ENGINE", L"VZ_PLAYER_ENGINE_ADDRESS",
                                    L"VZ_PLAYER_ENGINE_COMMAND"}) {
            ::SetEnvironmentVariableW(name, nullptr);
        }
    }

    // The container's order, with the movie served by its bind host; the result of setting Movie.
    // `movieFirst`: Movie is set before activation and advise, as the runtime's host does it.
    HRESULT start(const std::vector<uint8_t>& movie = makeMovie(MovieRecipe{}), bool movieFirst = false,
                  const std::wstring& flashVars = L"formid=000003&mode=a") {
        object_ = createControl();
        EXPECT_TRUE(object_);
        site_ = new Site(host_, false);
        site_->offerBindHost = true;
        site_->served[kMovieUrl] = movie;
        EXPECT_EQ(object_->SetClientSite(site_), S_OK);
        ComPtr<IPersistStreamInit> persist;
        EXPECT_EQ(object_.as(persist), S_OK);
        persist->InitNew();
        EXPECT_EQ(object_.as(dispatch_), S_OK);
        put(dispatch_.get(), L"FlashVars", Variant::fromString(flashVars));
        put(dispatch_.get(), L"Base", Variant::fromString(L"http://movies.test/"));
        HRESULT loaded = S_OK;
        if (movieFirst) {
            loaded = put(dispatch_.get(), L"Movie", Variant::fromString(kMovieUrl));
        }
        RECT r = site_->rect;
        EXPECT_EQ(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_, 0, host_, &r), S_OK);
        ComPtr<IConnectionPointContainer> cpc;
        EXPECT_EQ(object_.as(cpc), S_OK);
        EXPECT_EQ(cpc->FindConnectionPoint(kPlayerEventsIid, point_.put()), S_OK);
        sink_ = new EventSink();
        sink_->control = dispatch_.get();
        EXPECT_EQ(point_->Advise(sink_, &cookie_), S_OK);
        return movieFirst ? loaded : put(dispatch_.get(), L"Movie", Variant::fromString(kMovieUrl));
    }

    void stop() {
        if (point_) {
            point_->Unadvise(cookie_);
            point_ = nullptr;
        }
        if (object_) {
            ComPtr<IOleInPlaceObject> inPlace;
            if (SUCCEEDED(object_.as(inPlace))) {
                inPlace->InPlaceDeactivate();
            }
            object_->Close(OLECLOSE_NOSAVE);
            object_->SetClientSite(nullptr);
        }
        dispatch_ = nullptr;
        object_ = nullptr;
        if (sink_) {
            sink_->Release();
            sink_ = nullptr;
        }
        if (site_) {
            site_->Release();
            site_ = nullptr;
        }
    }

    // CallFunction of `name` with string arguments; the answer, or "<failed>".
    std::wstring call(const std::wstring& name, const std::vector<std::wstring>& args = {}) {
        return callOn(dispatch_.get(), name, args);
    }

    static std::wstring callOn(IDispatch* control, const std::wstring& name,
                               const std::vector<std::wstring>& args) {
        std::wstring xml = L"<invoke name=\"" + name + L"\" returntype=\"xml\"><arguments>";
        for (const std::wstring& a : args) {
            xml += L"<string>" + a + L"</string>";
        }
        xml += L"</arguments></invoke>";
        Variant v;
        std::wstring text = L"<failed>";
        if (SUCCEEDED(invoke(control, L"CallFunction", DISPATCH_METHOD, {Variant::fromString(xml)}, &v))) {
            v.toString(text);
        }
        return text;
    }

    std::wstring getVariable(const wchar_t* name) {
        Variant v;
        std::wstring text = L"<failed>";
        if (SUCCEEDED(
                invoke(dispatch_.get(), L"GetVariable", DISPATCH_METHOD, {Variant::fromString(name)}, &v))) {
            v.toString(text);
        }
        return text;
    }

    bool transcriptHas(const std::string& needle) {
        const auto lines = readLines(transcript_);
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(needle) != std::string::npos; });
    }

    static inline unsigned short port_ = 0;
    std::wstring transcript_;
    HWND host_ = nullptr;
    ComPtr<IOleObject> object_;
    ComPtr<IDispatch> dispatch_;
    ComPtr<IConnectionPoint> point_;
    Site* site_ = nullptr;
    EventSink* sink_ = nullptr;
    DWORD cookie_ = 0;
};

// Catches a movie that does not reach the engine with its bytes, FlashVars and base, answers
// that do not come back, and playback operations that do not go to the engine.
TEST_F(PlayerEngineTest, LoadsThroughTheBindHostAndAnswersCalls) {
    ASSERT_EQ(start(), S_OK);
    EXPECT_TRUE(transcriptHas("\"ev\":\"engine\",\"what\":\"open\",\"ok\":true"));
    EXPECT_TRUE(transcriptHas("\"engine\":\"fake 1\""));
    EXPECT_TRUE(
        transcriptHas("\"ev\":\"load\",\"url\":\"http://movies.test/main.swf\",\"source\":\"bindhost\","
                      "\"engine\":true,\"ok\":true,\"version\":10"));
    EXPECT_EQ(site_->requestedUrls, std::vector<std::wstring>{kMovieUrl});
    EXPECT_EQ(getVariable(L"formid"), L"000003");
    EXPECT_EQ(getVariable(L"base"), L"http://movies.test/");
    EXPECT_EQ(getVariable(L"unset"), L"<failed>");
    EXPECT_EQ(invoke(dispatch_.get(), L"SetVariable", DISPATCH_METHOD,
                     {Variant::fromString(L"greeting"), Variant::fromString(L"h\u00e9llo \u2603")}),
              S_OK);
    EXPECT_EQ(getVariable(L"greeting"), L"h\u00e9llo \u2603");

    EXPECT_EQ(call(L"echo", {L"a&amp;b", L"\u00e9"}), L"<string>a&amp;b|\u00e9</string>");
    EXPECT_EQ(call(L"nobody"), L"<failed>");
    EXPECT_TRUE(transcriptHas("no such callback: nobody"));

    // The stage follows the control's rectangle.
    EXPECT_EQ(getVariable(L"$stage"), L"200x150");
    ComPtr<IOleInPlaceObject> inPlace;
    ASSERT_EQ(object_.as(inPlace), S_OK);
    const RECT larger{0, 0, 320, 240};
    ASSERT_EQ(inPlace->SetObjectRects(&larger, &larger), S_OK);
    EXPECT_EQ(getVariable(L"$stage"), L"320x240");

    EXPECT_EQ(getLong(dispatch_.get(), L"TotalFrames"), 5);
    EXPECT_EQ(getLong(dispatch_.get(), L"ReadyState"), 4);
    EXPECT_EQ(invoke(dispatch_.get(), L"GotoFrame", DISPATCH_METHOD, {Variant::fromLong(3)}), S_OK);
    EXPECT_EQ(getLong(dispatch_.get(), L"FrameNum"), 3);
    EXPECT_EQ(invoke(dispatch_.get(), L"GotoFrame", DISPATCH_METHOD, {Variant::fromLong(9)}),
              DISP_E_EXCEPTION);
    EXPECT_EQ(invoke(dispatch_.get(), L"Stop", DISPATCH_METHOD, {}), S_OK);
    Variant playing;
    ASSERT_EQ(invoke(dispatch_.get(), L"Playing", DISPATCH_PROPERTYGET, {}, &playing), S_OK);
    EXPECT_EQ(playing.get()->boolVal, VARIANT_FALSE);
    EXPECT_EQ(invoke(dispatch_.get(), L"Play", DISPATCH_METHOD, {}), S_OK);
    ASSERT_EQ(invoke(dispatch_.get(), L"Playing", DISPATCH_PROPERTYGET, {}, &playing), S_OK);
    EXPECT_EQ(playing.get()->boolVal, VARIANT_TRUE);
}

// Catches a movie's call out that does not reach the host as FlashCall, an answer that does not
// reach the movie, and a host calling back into the movie from inside the FlashCall (the normal
// case) that hangs, is lost or runs out of order.
TEST_F(PlayerEngineTest, FlashCallRoundTripWithNestedCalls) {
    ASSERT_EQ(start(), S_OK);
    sink_->answer = [this](const std::wstring& request) -> std::wstring {
        // Back into the movie while its call waits: delivered before the call returns.
        EXPECT_EQ(callOn(dispatch_.get(), L"note", {L"one,"}), L"<undefined/>");
        invoke(dispatch_.get(), L"SetVariable", DISPATCH_METHOD,
               {Variant::fromString(L"during"), Variant::fromString(L"yes")});
        EXPECT_EQ(callOn(dispatch_.get(), L"note", {L"two"}), L"<undefined/>");
        return L"<string>seen " + std::to_wstring(request.size()) + L"</string>";
    };
    const std::wstring request =
        L"<invoke name=\"pelk.ask\" returntype=\"xml\"><arguments><string>hi</string></arguments></invoke>";
    EXPECT_EQ(call(L"ask", {L"hi"}), L"<string>seen " + std::to_wstring(request.size()) + L"</string>");
    ASSERT_EQ(sink_->requests.size(), 1u);
    EXPECT_EQ(sink_->requests[0], request);
    EXPECT_EQ(getVariable(L"notes"), L"one,two");
    EXPECT_EQ(getVariable(L"during"), L"yes");
    EXPECT_TRUE(transcriptHas("\"ev\":\"engine\",\"what\":\"deferred\""));

    // A host that sets no answer: the movie receives nothing, and the next call is not given the
    // previous answer.
    sink_->answer = [](const std::wstring&) { return std::wstring(); };
    EXPECT_EQ(call(L"ask", {L"again"}), L"<undefined/>");
}

// Catches a movie's first call (made as soon as it is loaded) fired before the container has
// activated the control and advised its sink, where nobody would answer it: it waits for the
// message loop, as the stand-in's first frame does.
TEST_F(PlayerEngineTest, FirstCallsWaitForTheContainersSetUp) {
    ASSERT_EQ(start(makeMovie(MovieRecipe{}), true, L"callout=1"), S_OK);
    sink_->answer = [](const std::wstring&) { return std::wstring(L"<string>ready</string>"); };
    ASSERT_TRUE(pumpUntil([&] { return !sink_->requests.empty(); }));
    EXPECT_EQ(sink_->requests[0],
              L"<invoke name=\"pelk.flash9ready\" returntype=\"xml\"><arguments></arguments></invoke>");
    EXPECT_EQ(getVariable(L"first"), L"<string>ready</string>");
}

// Catches URLs the movie loads that bypass the site, and fscommands that do not reach the host.
TEST_F(PlayerEngineTest, MovieFetchesGoThroughTheSiteAndFsCommandsReachTheHost) {
    ASSERT_EQ(start(), S_OK);
    site_->served[L"http://movies.test/data.txt"] = {'h', 'e', 'y'};
    EXPECT_EQ(call(L"fetch", {L"http://movies.test/data.txt"}), L"<string>200:3:hey</string>");
    EXPECT_EQ(call(L"fetch", {L"http://movies.test/missing.txt"}), L"<string>404:0:</string>");
    // A file on a drive is asked for by its path, as a player names it; other file URLs as they are.
    site_->served[L"C:\\movies\\a b.txt"] = {'o', 'k'};
    site_->served[L"file:///data/c.txt"] = {'c'};
    EXPECT_EQ(call(L"fetch", {L"file:///C:/movies/a%20b.txt"}), L"<string>200:2:ok</string>");
    EXPECT_EQ(call(L"fetch", {L"file:///data/c.txt"}), L"<string>200:1:c</string>");
    EXPECT_TRUE(
        transcriptHas("\"ev\":\"fetch\",\"url\":\"http://movies.test/data.txt\",\"source\":\"bindhost\","
                      "\"ok\":true"));
    EXPECT_EQ(call(L"fs", {L"quit", L"now"}), L"<undefined/>");
    ASSERT_TRUE(pumpUntil([&] { return !sink_->fsCommands.empty(); }));
    EXPECT_EQ(sink_->fsCommands[0], std::make_pair(std::wstring(L"quit"), std::wstring(L"now")));
}

// Catches faults that hang the host or pass for success: each ends in a refused load or a failed
// call, and the transcript says why.
TEST_F(PlayerEngineTest, FaultsAreReportedAndNothingHangs) {
    struct Case {
        const char* name;
        const wchar_t* command; // nullptr: the fake engine
        std::vector<uint8_t> movie;
        const char* transcript;
    };
    const std::vector<Case> cases = {
        {"a movie the engine cannot parse",
         nullptr,
         {'n', 'o', 't', ' ', 's', 'w', 'f'},
         "the engine refused the movie: not a movie Ruffle can parse"},
        {"no engine and nothing to start", L"/nonexistent/engine", makeMovie(MovieRecipe{}),
         "no engine at 127.0.0.1:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.command) {
            // A port of its own: the fake engine of the other cases may still listen at the usual one.
            const std::wstring address = L"127.0.0.1:" + std::to_wstring(freePort());
            ::SetEnvironmentVariableW(L"VZ_PLAYER_ENGINE_ADDRESS", address.c_str());
            ::SetEnvironmentVariableW(L"VZ_PLAYER_ENGINE_COMMAND", c.command);
        }
        EXPECT_EQ(start(c.movie), DISP_E_EXCEPTION);
        EXPECT_TRUE(transcriptHas(c.transcript));
        EXPECT_TRUE(transcriptHas("\"ev\":\"load\",\"url\":\"http://movies.test/main.swf\",\"engine\":true,"
                                  "\"source\":\"bindhost\",\"ok\":false"));
        EXPECT_EQ(getLong(dispatch_.get(), L"ReadyState"), 0);
        EXPECT_EQ(call(L"echo", {L"x"}), L"<failed>");
        stop();
        SetUp();
    }
}

// Catches a call that waits forever for an engine that died, and a control that goes on as if
// its movie were still there.
TEST_F(PlayerEngineTest, EngineDyingInACallFailsTheCall) {
    ASSERT_EQ(start(), S_OK);
    EXPECT_EQ(call(L"die"), L"<failed>");
    EXPECT_TRUE(transcriptHas(
        "\"ev\":\"engine\",\"what\":\"failed\",\"error\":\"the engine closed the connection\""));
    EXPECT_EQ(getLong(dispatch_.get(), L"ReadyState"), 0);
    EXPECT_EQ(call(L"echo", {L"x"}), L"<failed>");
    EXPECT_TRUE(transcriptHas("no movie loaded"));
    // The next movie starts a new engine.
    EXPECT_EQ(put(dispatch_.get(), L"Movie", Variant::fromString(kMovieUrl)), S_OK);
    EXPECT_EQ(call(L"echo", {L"back"}), L"<string>back</string>");
}

// Catches a control that touches its closed connection, or hangs, when the host closes it from
// inside the FlashCall of a call under way (a form closed by a handler).
TEST_F(PlayerEngineTest, ClosedInsideAFlashCall) {
    ASSERT_EQ(start(), S_OK);
    bool answered = false;
    sink_->answer = [&](const std::wstring&) -> std::wstring {
        object_->Close(OLECLOSE_NOSAVE);
        answered = true;
        return L"<string>late</string>";
    };
    EXPECT_EQ(call(L"ask", {L"bye"}), L"<failed>");
    EXPECT_TRUE(answered);
    EXPECT_TRUE(transcriptHas("the player was closed"));
    EXPECT_EQ(call(L"echo", {L"x"}), L"<failed>");
}

// Catches players that share state in the engine: each control has a player of its own.
TEST_F(PlayerEngineTest, EachControlHasItsOwnPlayer) {
    ASSERT_EQ(start(), S_OK);
    ComPtr<IOleObject> other = createControl();
    ASSERT_TRUE(other);
    Site* otherSite = new Site(host_, false);
    otherSite->offerBindHost = true;
    otherSite->served[kMovieUrl] = makeMovie(MovieRecipe{});
    ASSERT_EQ(other->SetClientSite(otherSite), S_OK);
    ComPtr<IDispatch> otherDispatch;
    ASSERT_EQ(other.as(otherDispatch), S_OK);
    ASSERT_EQ(put(otherDispatch.get(), L"Movie", Variant::fromString(kMovieUrl)), S_OK);
    ASSERT_EQ(invoke(dispatch_.get(), L"SetVariable", DISPATCH_METHOD,
                     {Variant::fromString(L"who"), Variant::fromString(L"first")}),
              S_OK);
    ASSERT_EQ(invoke(otherDispatch.get(), L"SetVariable", DISPATCH_METHOD,
                     {Variant::fromString(L"who"), Variant::fromString(L"second")}),
              S_OK);
    EXPECT_EQ(getVariable(L"who"), L"first");
    other->Close(OLECLOSE_NOSAVE);
    other->SetClientSite(nullptr);
    otherDispatch = nullptr;
    other = nullptr;
    otherSite->Release();
    EXPECT_EQ(call(L"echo", {L"still"}), L"<string>still</string>");
}

} // namespace
} // namespace vz::player::test
