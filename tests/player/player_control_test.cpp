// The control DLL hosted by a minimal container under Wine: creation through the class factory,
// windowed and windowless activation, every operation through late binding (checked in the
// transcript), variables, CallFunction, scripted calls through FlashCall/SetReturnValue, the
// movies it plays and refuses, where it fetches them from, and the drawn pixels.
#include "platform/win_handles.h"
#include "player/control/http_fetch.h"
#include "tests/player/test_container.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/real_movies.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vz::player::test {
namespace {

using DllCanUnloadNowFn = HRESULT(__stdcall*)();

class PlayerControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::OleInitialize(nullptr);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        transcript_ = tempPath(std::wstring(name.begin(), name.end()) + L".jsonl");
        ::DeleteFileW(transcript_.c_str());
        ::SetEnvironmentVariableW(L"VZ_PLAYER_TRANSCRIPT", transcript_.c_str());
        // One host window for the whole run: destroying a visible top-level window costs about two
        // seconds under Wine/Xvfb. The controls' own windows come and go with each test.
        static HWND shared = createHostWindow(300, 200);
        host_ = shared;
        ASSERT_NE(host_, nullptr);
    }

    void TearDown() override {
        stop();
        ::SetEnvironmentVariableW(L"VZ_PLAYER_TRANSCRIPT", nullptr);
    }

    // Container activation order: misc status, site, init, properties, rects, activation, advise.
    void start(const MovieRecipe& recipe, bool transparent = false,
               const std::wstring& fileName = L"movie.swf") {
        startWith(makeMovie(recipe), transparent, fileName);
    }

    void startWith(const std::vector<uint8_t>& movie, bool transparent = false,
                   const std::wstring& fileName = L"movie.swf") {
        moviePath_ = tempPath(fileName);
        ASSERT_TRUE(writeFileBytes(moviePath_, movie));
        object_ = createControl();
        ASSERT_TRUE(object_);
        DWORD misc = 0;
        EXPECT_EQ(object_->GetMiscStatus(DVASPECT_CONTENT, &misc), S_OK);
        site_ = new Site(host_, transparent);
        ASSERT_EQ(object_->SetClientSite(site_), S_OK);
        ComPtr<IPersistStreamInit> persist;
        ASSERT_EQ(object_.as(persist), S_OK);
        EXPECT_EQ(persist->InitNew(), S_OK);
        ASSERT_EQ(object_.as(dispatch_), S_OK);
        if (transparent) {
            ASSERT_EQ(put(dispatch_.get(), L"WMode", Variant::fromString(L"transparent")), S_OK);
        }
        if (!flashVars_.empty()) {
            ASSERT_EQ(put(dispatch_.get(), L"FlashVars", Variant::fromString(flashVars_)), S_OK);
        }
        ASSERT_EQ(put(dispatch_.get(), L"Movie", Variant::fromString(moviePath_)), S_OK);
        RECT r = site_->rect;
        ASSERT_EQ(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_, 0, host_, &r), S_OK);
        ComPtr<IConnectionPointContainer> cpc;
        ASSERT_EQ(object_.as(cpc), S_OK);
        ASSERT_EQ(cpc->FindConnectionPoint(kPlayerEventsIid, point_.put()), S_OK);
        sink_ = new EventSink();
        sink_->control = dispatch_.get();
        ASSERT_EQ(point_->Advise(sink_, &cookie_), S_OK);
    }

    // Teardown in reverse: unadvise, deactivate, close, drop the site, release.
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
        for (const std::string& line : readLines(transcript_)) {
            if (line.find(needle) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    bool waitForTranscript(const std::string& needle, int timeoutMs = 5000) {
        return pumpUntil([&] { return transcriptHas(needle); }, timeoutMs);
    }

    std::wstring transcript_;
    std::wstring moviePath_;
    std::wstring flashVars_;
    HWND host_ = nullptr;
    ComPtr<IOleObject> object_;
    ComPtr<IDispatch> dispatch_;
    ComPtr<IConnectionPoint> point_;
    Site* site_ = nullptr;
    EventSink* sink_ = nullptr;
    DWORD cookie_ = 0;
};

// Catches a factory that ignores the class id, or a DLL that unloads with live objects.
TEST_F(PlayerControlTest, ClassFactoryAndUnloadCount) {
    HMODULE module = playerModule();
    ASSERT_NE(module, nullptr);
    using GetFn = HRESULT(__stdcall*)(REFCLSID, REFIID, void**);
    auto get =
        reinterpret_cast<GetFn>(reinterpret_cast<void*>(::GetProcAddress(module, "DllGetClassObject")));
    auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(
        reinterpret_cast<void*>(::GetProcAddress(module, "DllCanUnloadNow")));
    ASSERT_TRUE(get && canUnload);
    ComPtr<IClassFactory> wrong;
    EXPECT_EQ(get(IID_IDispatch, IID_IClassFactory, wrong.putVoid()), CLASS_E_CLASSNOTAVAILABLE);
    {
        ComPtr<IOleObject> object = createControl();
        ASSERT_TRUE(object);
        EXPECT_EQ(canUnload(), S_FALSE);
        // Every interface a container asks for answers, and they all share one identity.
        ComPtr<IUnknown> identity;
        ASSERT_EQ(object.as(identity), S_OK);
        for (REFIID iid : {IID_IDispatch, IID_IOleInPlaceObject, IID_IOleInPlaceObjectWindowless,
                           IID_IOleInPlaceActiveObject, IID_IOleWindow, IID_IOleControl, IID_IViewObject,
                           IID_IViewObject2, IID_IPersistStreamInit, IID_IConnectionPointContainer}) {
            ComPtr<IUnknown> facet;
            ASSERT_EQ(object->QueryInterface(iid, facet.putVoid()), S_OK);
            ComPtr<IUnknown> back;
            ASSERT_EQ(facet->QueryInterface(IID_IUnknown, back.putVoid()), S_OK);
            EXPECT_EQ(back.get(), identity.get());
        }
    }
    EXPECT_EQ(canUnload(), S_OK);
}

// Catches a control that does not play a file path given in Movie, or that does not activate
// as a child window of its site's window.
TEST_F(PlayerControlTest, WindowedPlaysMovieAndAdvancesFrames) {
    MovieRecipe recipe;
    recipe.frames = 3;
    recipe.fps = 50;
    recipe.labels = {{1, "middle"}};
    start(recipe);
    EXPECT_EQ(getLong(dispatch_.get(), L"ReadyState"), 4);
    EXPECT_EQ(getLong(dispatch_.get(), L"TotalFrames"), 3);
    ComPtr<IOleWindow> window;
    ASSERT_EQ(object_.as(window), S_OK);
    HWND inner = nullptr;
    ASSERT_EQ(window->GetWindow(&inner), S_OK);
    EXPECT_EQ(::GetParent(inner), host_);
    EXPECT_TRUE(::IsWindowVisible(inner));
    EXPECT_TRUE(waitForTranscript("{\"ev\":\"frame\",\"frame\":1"));
    EXPECT_TRUE(waitForTranscript("{\"ev\":\"frame\",\"frame\":3"));
    // Stop holds the frame; labels and numbers move it (0-based in the COM interface).
    ASSERT_EQ(invoke(dispatch_.get(), L"Stop", DISPATCH_METHOD, {}), S_OK);
    ASSERT_EQ(invoke(dispatch_.get(), L"TGotoLabel", DISPATCH_METHOD,
                     {Variant::fromString(L"/"), Variant::fromString(L"MIDDLE")}),
              S_OK);
    EXPECT_EQ(getLong(dispatch_.get(), L"CurrentFrame"), 1);
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(getLong(dispatch_.get(), L"CurrentFrame"), 1);
    EXPECT_EQ(invoke(dispatch_.get(), L"GotoFrame", DISPATCH_METHOD, {Variant::fromLong(3)}),
              DISP_E_EXCEPTION);
    EXPECT_EQ(invoke(dispatch_.get(), L"TGotoLabel", DISPATCH_METHOD,
                     {Variant::fromString(L"/"), Variant::fromString(L"nowhere")}),
              DISP_E_EXCEPTION);
}

// Catches an operation that is missing from late binding or that never reaches the control:
// each one is called by name and must appear in the transcript with its outcome.
TEST_F(PlayerControlTest, EveryOperationReachesTheControl) {
    MovieRecipe recipe;
    recipe.frames = 2;
    recipe.script = "function f <string>x</string>\n";
    start(recipe);
    ASSERT_TRUE(waitForTranscript("\"ev\":\"script-end\""));
    struct Case {
        const wchar_t* name;
        WORD flags;
        std::vector<Variant> args;
        const char* expected; // a piece of the transcript line
    };
    const std::vector<Case> cases = {
        {L"Movie", DISPATCH_PROPERTYGET, {}, "\"op\":\"Movie\",\"kind\":\"get\""},
        {L"Base",
         DISPATCH_PROPERTYPUT,
         {Variant::fromString(L"C:\\base")},
         "\"op\":\"Base\",\"kind\":\"put\",\"args\":[\"C:\\\\base\"],\"ok\":true"},
        {L"Base",
         DISPATCH_PROPERTYGET,
         {},
         "\"op\":\"Base\",\"kind\":\"get\",\"args\":[],\"ok\":true,\"result\":\"C:\\\\base\""},
        {L"Scale",
         DISPATCH_PROPERTYPUT,
         {Variant::fromString(L"noscale")},
         "\"op\":\"Scale\",\"kind\":\"put\",\"args\":[\"noscale\"],\"ok\":true"},
        {L"Scale",
         DISPATCH_PROPERTYGET,
         {},
         "\"op\":\"Scale\",\"kind\":\"get\",\"args\":[],\"ok\":true,\"result\":\"NoScale\""},
        {L"ScaleMode",
         DISPATCH_PROPERTYGET,
         {},
         "\"op\":\"ScaleMode\",\"kind\":\"get\",\"args\":[],\"ok\":true,\"result\":3"},
        {L"Scale",
         DISPATCH_PROPERTYPUT,
         {Variant::fromString(L"Sideways")},
         "\"op\":\"Scale\",\"kind\":\"put\",\"args\":[\"Sideways\"],\"ok\":false"},
        {L"FlashVars",
         DISPATCH_PROPERTYPUT,
         {Variant::fromString(L"a=1&b=2")},
         "\"op\":\"FlashVars\",\"kind\":\"put\""},
        {L"WMode",
         DISPATCH_PROPERTYPUT,
         {Variant::fromString(L"opaque")},
         "\"op\":\"WMode\",\"kind\":\"put\",\"args\":[\"opaque\"],\"ok\":true"},
        {L"WMode",
         DISPATCH_PROPERTYPUT,
         {Variant::fromString(L"glass")},
         "\"op\":\"WMode\",\"kind\":\"put\",\"args\":[\"glass\"],\"ok\":false"},
        {L"Menu",
         DISPATCH_PROPERTYPUT,
         {Variant::fromBool(true)},
         "\"op\":\"Menu\",\"kind\":\"put\",\"args\":[true]"},
        {L"BackgroundColor",
         DISPATCH_PROPERTYPUT,
         {Variant::fromLong(0x112233)},
         "\"op\":\"BackgroundColor\",\"kind\":\"put\",\"args\":[1122867],\"ok\":true"},
        {L"BGColor",
         DISPATCH_PROPERTYGET,
         {},
         "\"op\":\"BGColor\",\"kind\":\"get\",\"args\":[],\"ok\":true,\"result\":\"#112233\""},
        {L"BGColor",
         DISPATCH_PROPERTYPUT,
         {Variant::fromString(L"#00FF00")},
         "\"op\":\"BGColor\",\"kind\":\"put\",\"args\":[\"#00FF00\"],\"ok\":true"},
        {L"BGColor",
         DISPATCH_PROPERTYPUT,
         {Variant::fromString(L"green")},
         "\"op\":\"BGColor\",\"kind\":\"put\",\"args\":[\"green\"],\"ok\":false"},
        {L"ScaleMode",
         DISPATCH_PROPERTYPUT,
         {Variant::fromLong(2)},
         "\"op\":\"ScaleMode\",\"kind\":\"put\",\"args\":[2],\"ok\":true"},
        {L"AlignMode",
         DISPATCH_PROPERTYPUT,
         {Variant::fromLong(5)},
         "\"op\":\"AlignMode\",\"kind\":\"put\",\"args\":[5],\"ok\":true"},
        {L"AlignMode",
         DISPATCH_PROPERTYPUT,
         {Variant::fromLong(99)},
         "\"op\":\"AlignMode\",\"kind\":\"put\",\"args\":[99],\"ok\":false"},
        {L"FrameNum",
         DISPATCH_PROPERTYPUT,
         {Variant::fromLong(1)},
         "\"op\":\"FrameNum\",\"kind\":\"put\",\"args\":[1],\"ok\":true"},
        {L"FrameNum",
         DISPATCH_PROPERTYGET,
         {},
         "\"op\":\"FrameNum\",\"kind\":\"get\",\"args\":[],\"ok\":true,\"result\":1"},
        {L"TotalFrames",
         DISPATCH_PROPERTYGET,
         {},
         "\"op\":\"TotalFrames\",\"kind\":\"get\",\"args\":[],\"ok\":true,\"result\":2"},
        {L"Playing",
         DISPATCH_PROPERTYPUT,
         {Variant::fromBool(false)},
         "\"op\":\"Playing\",\"kind\":\"put\",\"args\":[false]"},
        {L"Playing",
         DISPATCH_PROPERTYGET,
         {},
         "\"op\":\"Playing\",\"kind\":\"get\",\"args\":[],\"ok\":true,\"result\":false"},
        {L"ReadyState",
         DISPATCH_PROPERTYGET,
         {},
         "\"op\":\"ReadyState\",\"kind\":\"get\",\"args\":[],\"ok\":true,\"result\":4"},
        {L"SetVariable",
         DISPATCH_METHOD,
         {Variant::fromString(L"v"), Variant::fromString(L"1")},
         "\"op\":\"SetVariable\",\"kind\":\"call\",\"args\":[\"v\",\"1\"],\"ok\":true"},
        {L"GetVariable",
         DISPATCH_METHOD,
         {Variant::fromString(L"v")},
         "\"op\":\"GetVariable\",\"kind\":\"call\",\"args\":[\"v\"],\"ok\":true,\"result\":\"1\""},
        {L"CallFunction",
         DISPATCH_METHOD,
         {Variant::fromString(L"<invoke name=\"f\" returntype=\"xml\"><arguments></arguments></invoke>")},
         "\"op\":\"CallFunction\",\"kind\":\"call\""},
        {L"SetReturnValue",
         DISPATCH_METHOD,
         {Variant::fromString(L"<string>late</string>")},
         "\"op\":\"SetReturnValue\",\"kind\":\"call\",\"args\":[\"<string>late</string>\"],\"ok\":false"},
        {L"GotoFrame",
         DISPATCH_METHOD,
         {Variant::fromLong(0)},
         "\"op\":\"GotoFrame\",\"kind\":\"call\",\"args\":[0],\"ok\":true"},
        {L"TGotoFrame",
         DISPATCH_METHOD,
         {Variant::fromString(L"_level0"), Variant::fromLong(1)},
         "\"op\":\"TGotoFrame\",\"kind\":\"call\",\"args\":[\"_level0\",1],\"ok\":true"},
        {L"TGotoLabel",
         DISPATCH_METHOD,
         {Variant::fromString(L"/"), Variant::fromString(L"none")},
         "\"op\":\"TGotoLabel\",\"kind\":\"call\",\"args\":[\"/\",\"none\"],\"ok\":false"},
        {L"LoadMovie",
         DISPATCH_METHOD,
         {Variant::fromLong(1), Variant::fromString(L"missing.swf")},
         "\"op\":\"LoadMovie\",\"kind\":\"call\",\"args\":[1,\"missing.swf\"],\"ok\":false"},
        {L"Play", DISPATCH_METHOD, {}, "\"op\":\"Play\",\"kind\":\"call\",\"args\":[],\"ok\":true"},
        {L"Stop", DISPATCH_METHOD, {}, "\"op\":\"Stop\",\"kind\":\"call\",\"args\":[],\"ok\":true"},
        {L"StopPlay", DISPATCH_METHOD, {}, "\"op\":\"StopPlay\",\"kind\":\"call\",\"args\":[],\"ok\":true"},
        {L"Rewind", DISPATCH_METHOD, {}, "\"op\":\"Rewind\",\"kind\":\"call\",\"args\":[],\"ok\":true"},
        {L"CurrentFrame",
         DISPATCH_METHOD,
         {},
         "\"op\":\"CurrentFrame\",\"kind\":\"call\",\"args\":[],\"ok\":true,\"result\":0"},
    };
    for (const Case& c : cases) {
        invoke(dispatch_.get(), c.name, c.flags, c.args);
        EXPECT_TRUE(transcriptHas(c.expected)) << "missing: " << c.expected;
    }
    // A level other than 0 takes a movie that loads.
    EXPECT_EQ(invoke(dispatch_.get(), L"LoadMovie", DISPATCH_METHOD,
                     {Variant::fromLong(2), Variant::fromString(moviePath_)}),
              S_OK);
    // Unknown names are refused at binding.
    DISPID id = 0;
    LPOLESTR unknown[] = {const_cast<LPOLESTR>(L"NoSuchThing")};
    EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
}

// Catches variables that do not round-trip, FlashVars that are not applied, and CallFunction
// answers that are not the script's (including arguments passed to the answer).
TEST_F(PlayerControlTest, VariablesAndCallFunction) {
    MovieRecipe recipe;
    recipe.script = "function echo <string>${_arg1}+${_arg2}</string>\n"
                    "on set trigger set seen ${trigger}\n";
    // FlashVars given before Movie become movie variables (URL-decoded).
    flashVars_ = L"formid=000007&name=a%20b+c&empty=";
    start(recipe);
    ASSERT_TRUE(waitForTranscript("\"ev\":\"script-end\""));
    EXPECT_EQ(getVariable(L"formid"), L"000007");
    EXPECT_EQ(getVariable(L"name"), L"a b c");
    EXPECT_EQ(getVariable(L"empty"), L"");
    ASSERT_EQ(invoke(dispatch_.get(), L"SetVariable", DISPATCH_METHOD,
                     {Variant::fromString(L"greeting"), Variant::fromString(L"h\u00e9llo & <you>")}),
              S_OK);
    Variant value;
    ASSERT_EQ(
        invoke(dispatch_.get(), L"GetVariable", DISPATCH_METHOD, {Variant::fromString(L"greeting")}, &value),
        S_OK);
    std::wstring text;
    ASSERT_TRUE(value.toString(text));
    EXPECT_EQ(text, L"h\u00e9llo & <you>");
    EXPECT_EQ(invoke(dispatch_.get(), L"GetVariable", DISPATCH_METHOD, {Variant::fromString(L"unset")}),
              DISP_E_EXCEPTION);

    ASSERT_EQ(invoke(dispatch_.get(), L"SetVariable", DISPATCH_METHOD,
                     {Variant::fromString(L"trigger"), Variant::fromString(L"go")}),
              S_OK);
    ASSERT_EQ(
        invoke(dispatch_.get(), L"GetVariable", DISPATCH_METHOD, {Variant::fromString(L"seen")}, &value),
        S_OK);
    value.toString(text);
    EXPECT_EQ(text, L"go");

    Variant answer;
    ASSERT_EQ(invoke(dispatch_.get(), L"CallFunction", DISPATCH_METHOD,
                     {Variant::fromString(
                         L"<invoke name=\"echo\" returntype=\"xml\"><arguments><string>a&amp;b</string>"
                         L"<number>7</number></arguments></invoke>")},
                     &answer),
              S_OK);
    answer.toString(text);
    EXPECT_EQ(text, L"<string>a&b+7</string>");
    EXPECT_TRUE(transcriptHas("\"ev\":\"function\",\"name\":\"echo\",\"args\":[\"a&b\",\"7\"]"));
    EXPECT_EQ(invoke(dispatch_.get(), L"CallFunction", DISPATCH_METHOD,
                     {Variant::fromString(
                         L"<invoke name=\"nobody\" returntype=\"xml\"><arguments></arguments></invoke>")}),
              DISP_E_EXCEPTION);
    EXPECT_EQ(invoke(dispatch_.get(), L"CallFunction", DISPATCH_METHOD, {Variant::fromString(L"not xml")}),
              DISP_E_EXCEPTION);
}

// Catches a scripted call that does not reach the container as FlashCall with the exact text, or
// whose SetReturnValue answer is not what the script receives (and an answer leaking into a
// later call that got none).
TEST_F(PlayerControlTest, ScriptedCallsFireFlashCallAndReceiveAnswers) {
    MovieRecipe recipe;
    recipe.script =
        "call >exact <invoke name=\"pelk.hasEI\" returntype=\"xml\"><arguments><null/></arguments></invoke>\n"
        "pelk >built pelk.Application.getGlobalVar 000003 \"path\"\n"
        "call >none <invoke name=\"silent\" returntype=\"xml\"><arguments></arguments></invoke>\n"
        "fscommand quit now\n"
        "quit 5\n";
    start(recipe);
    sink_->answer = [](const std::wstring& request) -> std::wstring {
        if (request.find(L"silent") != std::wstring::npos) {
            return L"";
        }
        return L"<string>ok:" + std::to_wstring(request.size()) + L"</string>";
    };
    ASSERT_TRUE(waitForTranscript("\"ev\":\"script-end\""));
    ASSERT_EQ(sink_->requests.size(), 4u);
    EXPECT_EQ(sink_->requests[0],
              L"<invoke name=\"pelk.hasEI\" returntype=\"xml\"><arguments><null/></arguments></invoke>");
    EXPECT_EQ(sink_->requests[1], L"<invoke name=\"pelk.Application.getGlobalVar\" "
                                  L"returntype=\"xml\"><arguments><string>000003</string>"
                                  L"<string>&lt;{loam}&gt;&quot;path&quot;</string></arguments></invoke>");
    EXPECT_EQ(sink_->requests[3], L"<invoke name=\"pelk.Application.exitWithCode\" "
                                  L"returntype=\"xml\"><arguments><string>000000</string>"
                                  L"<string>&lt;{loam}&gt;5</string></arguments></invoke>");
    EXPECT_EQ(getText(dispatch_.get(), L"Movie"), moviePath_);
    Variant v;
    std::wstring text;
    ASSERT_EQ(invoke(dispatch_.get(), L"GetVariable", DISPATCH_METHOD, {Variant::fromString(L"exact")}, &v),
              S_OK);
    v.toString(text);
    EXPECT_EQ(text, L"<string>ok:" + std::to_wstring(sink_->requests[0].size()) + L"</string>");
    ASSERT_EQ(invoke(dispatch_.get(), L"GetVariable", DISPATCH_METHOD, {Variant::fromString(L"none")}, &v),
              S_OK);
    v.toString(text);
    EXPECT_EQ(text, L"");
    ASSERT_EQ(sink_->fsCommands.size(), 1u);
    EXPECT_EQ(sink_->fsCommands[0].first, L"quit");
    EXPECT_EQ(sink_->fsCommands[0].second, L"now");
    EXPECT_TRUE(transcriptHas("\"ev\":\"call\",\"request\":\"<invoke name=\\\"pelk.hasEI\\\""));
}

// Catches a secure variable's answer written to the transcript in clear, by the SetReturnValue
// line or the call line, and a redaction that keeps the value from the movie.
TEST_F(PlayerControlTest, SecureVariableAnswersAreRedacted) {
    MovieRecipe recipe;
    recipe.script = "pelk >secret pelk.Application.getSecureVar 000000 \"key\"\n"
                    "pelk >plain pelk.Application.getGlobalVar 000000 \"key\"\n";
    start(recipe);
    sink_->answer = [](const std::wstring&) -> std::wstring { return L"<string>hush-hush</string>"; };
    ASSERT_TRUE(waitForTranscript("\"ev\":\"script-end\""));
    ASSERT_EQ(sink_->requests.size(), 2u);
    std::string log;
    std::size_t clear = 0;
    for (const std::string& line : readLines(transcript_)) {
        log += line + "\n";
        clear += line.find("hush-hush") != std::string::npos ? 1 : 0;
    }
    // The ordinary call's SetReturnValue and call lines only.
    EXPECT_EQ(clear, 2u) << log;
    EXPECT_TRUE(
        transcriptHas("\"op\":\"SetReturnValue\",\"kind\":\"call\",\"args\":[\"<secure value not traced>\"]"))
        << log;
    EXPECT_EQ(getVariable(L"secret"), L"<string>hush-hush</string>");
}

// Catches a delivery that an Unadvise from inside a sink's handler cuts short, or that calls or
// keeps a sink the connection point let go: every sink advised when a call began gets that call,
// a sink unadvised meanwhile lives until the delivery is over and gets nothing after it, and the
// control keeps no reference once its deliveries ended. The connection point holds the only
// reference to each sink, as with a container that drops its own after Advise.
TEST_F(PlayerControlTest, UnadviseInsideADelivery) {
    struct Watched {
        EventSink* sink = nullptr; // valid while advised or while a delivery holds it
        DWORD cookie = 0;
        bool destroyed = false;
        std::vector<std::wstring> requests;
    };
    for (const bool unadviseItself : {true, false}) {
        SCOPED_TRACE(unadviseItself ? "the first sink unadvises itself"
                                    : "the first sink unadvises the second");
        MovieRecipe recipe;
        recipe.script = "call >a <invoke name=\"one\"/>\ncall >b <invoke name=\"two\"/>\nfscommand after x\n";
        start(recipe);
        point_->Unadvise(cookie_); // the fixture's sink would answer too
        Watched sinks[2];
        for (Watched& w : sinks) {
            w.sink = new EventSink();
            w.sink->control = dispatch_.get();
            w.sink->destroyed = &w.destroyed;
            ASSERT_EQ(point_->Advise(w.sink, &w.cookie), S_OK);
            w.sink->Release();
        }
        // Delivered in the order of advice: the first sink's handler runs first.
        Watched& gone = unadviseItself ? sinks[0] : sinks[1];
        Watched& kept = unadviseItself ? sinks[1] : sinks[0];
        sinks[0].sink->answer = [&](const std::wstring& request) {
            sinks[0].requests.push_back(request);
            if (sinks[0].requests.size() == 1) {
                EXPECT_EQ(point_->Unadvise(gone.cookie), S_OK);
                EXPECT_FALSE(gone.destroyed) << "released while its delivery is still going on";
            }
            return std::wstring(L"<string>first</string>");
        };
        sinks[1].sink->answer = [&](const std::wstring& request) {
            sinks[1].requests.push_back(request);
            return std::wstring(L"<string>second</string>");
        };
        ASSERT_TRUE(waitForTranscript("\"ev\":\"script-end\""));
        EXPECT_TRUE(gone.destroyed) << "still held after the delivery";
        ASSERT_FALSE(kept.destroyed);
        ASSERT_EQ(kept.requests.size(), 2u);
        EXPECT_NE(kept.requests[1].find(L"\"two\""), std::wstring::npos);
        ASSERT_EQ(gone.requests.size(), 1u); // the call during which it went
        EXPECT_NE(gone.requests[0].find(L"\"one\""), std::wstring::npos);
        ASSERT_EQ(kept.sink->fsCommands.size(), 1u);
        EXPECT_EQ(kept.sink->fsCommands[0].first, L"after");
        // The second sink answers last in the first call, the only one in the second.
        EXPECT_EQ(getVariable(L"a"), L"<string>second</string>");
        EXPECT_EQ(getVariable(L"b"), unadviseItself ? L"<string>second</string>" : L"<string>first</string>");
        EXPECT_EQ(point_->Unadvise(kept.cookie), S_OK);
        EXPECT_TRUE(kept.destroyed) << "a reference left behind by a delivery";
        stop();
        ::DeleteFileW(transcript_.c_str());
    }
}

// Catches a use-after-free when the container unloads the movie from inside a scripted call
// (the script must stop there, the control must stay usable).
TEST_F(PlayerControlTest, UnloadFromInsideAScriptedCall) {
    MovieRecipe recipe;
    recipe.script = "call <invoke name=\"unload\"/>\ntrace after\n";
    start(recipe);
    sink_->answer = [this](const std::wstring&) {
        put(dispatch_.get(), L"Movie", Variant::fromString(L""));
        return std::wstring(L"<string>x</string>");
    };
    ASSERT_TRUE(waitForTranscript("\"ev\":\"call\""));
    pumpUntil([] { return false; }, 100);
    EXPECT_FALSE(transcriptHas("\"text\":\"after\""));
    EXPECT_EQ(getLong(dispatch_.get(), L"ReadyState"), 0);
    EXPECT_EQ(put(dispatch_.get(), L"Movie", Variant::fromString(moviePath_)), S_OK);
    EXPECT_EQ(getLong(dispatch_.get(), L"ReadyState"), 4);
}

// Catches a crash or a half-loaded state on bytes no player can play: each must be refused, leave
// ReadyState at 0 and let a good movie load afterwards.
TEST_F(PlayerControlTest, UnplayableMoviesAreRefused) {
    MovieRecipe recipe;
    recipe.script = "trace hi\n";
    std::vector<uint8_t> good = makeMovie(recipe);
    recipe.compressed = true;
    std::vector<uint8_t> goodCompressed = makeMovie(recipe);
    ASSERT_GT(good.size(), 30u);
    std::vector<std::vector<uint8_t>> bad = {
        {},
        {'X', 'Y', 'Z', 10, 0, 0, 0, 0},
        {'F', 'W', 'S'},
        std::vector<uint8_t>(good.begin(), good.begin() + 8),  // no stage
        std::vector<uint8_t>(good.begin(), good.begin() + 12), // the stage cut
        std::vector<uint8_t>(goodCompressed.begin(), goodCompressed.begin() + 9),
    };
    std::vector<uint8_t> corrupt = goodCompressed;
    for (size_t i = 8; i < corrupt.size(); ++i) {
        corrupt[i] ^= 0x5A;
    }
    bad.push_back(corrupt);
    std::vector<uint8_t> hugeLength = good;
    hugeLength[4] = hugeLength[5] = hugeLength[6] = hugeLength[7] = 0xFF;
    bad.push_back(hugeLength);

    ComPtr<IOleObject> object = createControl();
    ASSERT_TRUE(object);
    ComPtr<IDispatch> d;
    ASSERT_EQ(object.as(d), S_OK);
    for (size_t i = 0; i < bad.size(); ++i) {
        const std::wstring path = tempPath(L"bad" + std::to_wstring(i) + L".swf");
        ASSERT_TRUE(writeFileBytes(path, bad[i]));
        EXPECT_EQ(put(d.get(), L"Movie", Variant::fromString(path)), DISP_E_EXCEPTION) << "case " << i;
        EXPECT_EQ(getLong(d.get(), L"ReadyState"), 0) << "case " << i;
        EXPECT_EQ(invoke(d.get(), L"SetVariable", DISPATCH_METHOD,
                         {Variant::fromString(L"a"), Variant::fromString(L"b")}),
                  DISP_E_EXCEPTION);
    }
    EXPECT_EQ(put(d.get(), L"Movie", Variant::fromString(tempPath(L"does-not-exist.swf"))), DISP_E_EXCEPTION);
    const std::wstring path = tempPath(L"good-compressed.swf");
    ASSERT_TRUE(writeFileBytes(path, goodCompressed));
    EXPECT_EQ(put(d.get(), L"Movie", Variant::fromString(path)), S_OK);
    EXPECT_EQ(getLong(d.get(), L"ReadyState"), 4);
    EXPECT_TRUE(transcriptHas("\"ev\":\"load\""));
    object->Close(OLECLOSE_NOSAVE);
}

// Catches movies a real player plays refused by the control (the application would then fail to
// start): a movie made by Haxe and a scripted one, LZMA-compressed, without an End tag, with a
// last tag past the end, shorter than its header says. Each loads, its script (when whole) runs,
// and the load event says what was let pass.
TEST_F(PlayerControlTest, MoviesAreReadAsAPlayerPlaysThem) {
    using vz::test::Damage;
    const std::vector<uint8_t> haxe = vz::test::haxeMovieUncompressed();
    ASSERT_FALSE(haxe.empty()) << "the Haxe fixture cannot be read";
    MovieRecipe recipe;
    recipe.version = 13;
    recipe.script = "trace scripted movie played\n";
    recipe.frames = 2;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* warning; // the start of the load event's warnings, or null for none
        bool scripted;
    };
    const auto make = [](const std::vector<uint8_t>& fws, Damage damage, vz::swf::Compression compression) {
        return vz::swf::compressMovie(vz::test::damaged(fws, damage), compression)
            .bytes.value_or(std::vector<uint8_t>());
    };
    const std::vector<uint8_t> scripted = makeMovie(recipe);
    const Case cases[] = {
        {"Haxe, LZMA", make(haxe, Damage::None, vz::swf::Compression::Lzma), nullptr, false},
        {"Haxe, LZMA, no End tag", make(haxe, Damage::NoEndTag, vz::swf::Compression::Lzma),
         "\"warnings\":[\"tag list ends without an End tag\"]", false},
        {"Haxe, last tag past the end", make(haxe, Damage::LastTagPastEnd, vz::swf::Compression::None),
         "\"warnings\":[\"DoABC at offset", false},
        {"Haxe, zlib, shorter than its header says",
         make(haxe, Damage::ShorterThanHeader, vz::swf::Compression::Zlib),
         "\"warnings\":[\"compressed data holds", false},
        {"scripted, LZMA, no End tag", make(scripted, Damage::NoEndTag, vz::swf::Compression::Lzma),
         "\"warnings\":[\"tag list ends", true},
        {"scripted, shorter than its header says",
         [&] {
             std::vector<uint8_t> cut = scripted;
             cut.resize(cut.size() - 3); // inside the last ShowFrame and End
             return cut;
         }(),
         "\"warnings\":[\"file has", true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        stop();
        ::DeleteFileW(transcript_.c_str());
        startWith(c.bytes, false, L"played" + std::to_wstring(index++) + L".swf");
        EXPECT_EQ(getLong(dispatch_.get(), L"ReadyState"), 4);
        EXPECT_TRUE(transcriptHas("\"ok\":true,\"version\":13"));
        if (c.warning) {
            EXPECT_TRUE(transcriptHas(c.warning));
        } else {
            EXPECT_FALSE(transcriptHas("\"warnings\""));
        }
        EXPECT_TRUE(waitForTranscript("\"ev\":\"frame\",\"frame\":1"));
        if (c.scripted) {
            // The script's tag is whole in both damaged forms: it runs once the movie starts.
            EXPECT_TRUE(waitForTranscript("\"text\":\"scripted movie played\""));
        }
    }
}

// Catches the load event rounding the stage to whole pixels or raising a header frame count of 0
// to 1: the transcript gives both as the movie has them.
TEST_F(PlayerControlTest, LoadEventGivesTheStageAndFrameCountAsStored) {
    vz::swf::MovieHeader header;
    header.version = 10;
    header.stage = vz::swf::Rect{0, 13195, 0, 8000}; // 659.75 x 400 pixels
    header.frameCount = 0;
    const std::vector<vz::swf::Tag> list = {vz::swf::tags::showFrame()};
    moviePath_ = tempPath(L"fraction.swf");
    ASSERT_TRUE(writeFileBytes(moviePath_, *vz::swf::writeMovie(header, list).bytes));
    object_ = createControl();
    ASSERT_TRUE(object_);
    ASSERT_EQ(object_.as(dispatch_), S_OK);
    ASSERT_EQ(put(dispatch_.get(), L"Movie", Variant::fromString(moviePath_)), S_OK);
    EXPECT_TRUE(transcriptHas("\"version\":10,\"width\":659.75,\"height\":400,\"fps\":24.00,\"frames\":0"));
}

// Catches a windowless draw that loses the alpha channel or the movie's background: the stage
// is opaque in the movie's colour, the border half transparent, and the site is asked to redraw.
TEST_F(PlayerControlTest, TransparentDrawHasPerPixelAlpha) {
    MovieRecipe recipe;
    recipe.background = 0x20C040;
    start(recipe, /*transparent=*/true);
    EXPECT_TRUE(site_->windowlessActivated);
    ComPtr<IOleWindow> window;
    ASSERT_EQ(object_.as(window), S_OK);
    HWND inner = nullptr;
    EXPECT_NE(window->GetWindow(&inner), S_OK);
    ASSERT_TRUE(waitForTranscript("\"ev\":\"frame\",\"frame\":1"));
    EXPECT_GT(site_->invalidations, 0);

    const int w = 120, h = 90;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    ComPtr<IViewObject> view;
    ASSERT_EQ(object_.as(view), S_OK);
    vz::UniqueDc dc(::CreateCompatibleDC(nullptr));
    {
        void* bits = nullptr;
        vz::UniqueBitmap bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        ASSERT_TRUE(bitmap);
        vz::SelectObjectGuard selected(dc.get(), bitmap.get());
        std::fill_n(static_cast<uint32_t*>(bits), w * h, 0u);
        RECTL bounds{0, 0, w, h};
        EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc.get(), &bounds, nullptr,
                             nullptr, 0),
                  S_OK);
        const uint32_t* px = static_cast<const uint32_t*>(bits);
        EXPECT_EQ(px[(h - 20) * w + (w - 20)], 0xFF20C040u); // stage: opaque movie background
        EXPECT_EQ(px[0], 0x80808080u);                       // border corner: half-covered white
        EXPECT_EQ(px[(h / 2) * w + 2], 0x80808080u);         // left border
    }
    // A bottom-up DIB, drawn at an offset: rows must land the right way up, alpha intact.
    info.bmiHeader.biHeight = h;
    void* bits = nullptr;
    vz::UniqueBitmap bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    ASSERT_TRUE(bitmap);
    vz::SelectObjectGuard selected(dc.get(), bitmap.get());
    std::fill_n(static_cast<uint32_t*>(bits), w * h, 0u);
    RECTL shifted{10, 0, w, h / 2};
    EXPECT_EQ(
        view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc.get(), &shifted, nullptr, nullptr, 0),
        S_OK);
    const uint32_t* px = static_cast<const uint32_t*>(bits);
    const auto at = [&](int x, int y) { return px[(h - 1 - y) * w + x]; }; // bottom-up rows
    EXPECT_EQ(at(10, 0), 0x80808080u);              // top-left of the drawn area: border
    EXPECT_EQ(at(w - 20, h / 2 - 12), 0xFF20C040u); // inside its stage
    EXPECT_EQ(at(5, 5), 0u);                        // left of the drawn area: untouched
    EXPECT_EQ(at(w / 2, h - 5), 0u);                // below it: untouched
}

// Catches a control that reads files itself although its container serves the URL (movies held
// in memory could then never play), that reads a file the container answered "not found" for
// (past the container's rules), or that gives up on a URL the container leaves to it.
TEST_F(PlayerControlTest, MoviesComeFromTheBindHostFirst) {
    MovieRecipe recipe;
    recipe.script = "trace from memory\n";
    recipe.compressed = true;
    const std::vector<uint8_t> bytes = makeMovie(recipe);
    ComPtr<IOleObject> object = createControl();
    ASSERT_TRUE(object);
    Site* site = new Site(host_, false);
    site->offerBindHost = true;
    site->served[L"vzmem://form0/movie.swf"] = bytes;
    site->served[L"vzmem://form0/broken.swf"] = std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12);
    site->declined.insert(L"beside.swf");
    ASSERT_EQ(object->SetClientSite(site), S_OK);
    ComPtr<IDispatch> d;
    ASSERT_EQ(object.as(d), S_OK);
    EXPECT_EQ(put(d.get(), L"Movie", Variant::fromString(L"vzmem://form0/movie.swf")), S_OK);
    EXPECT_EQ(getLong(d.get(), L"ReadyState"), 4);
    EXPECT_TRUE(transcriptHas("\"url\":\"vzmem://form0/movie.swf\",\"source\":\"bindhost\",\"ok\":true"));
    EXPECT_EQ(put(d.get(), L"Movie", Variant::fromString(L"vzmem://form0/broken.swf")), DISP_E_EXCEPTION);
    EXPECT_EQ(getLong(d.get(), L"ReadyState"), 0);
    const std::wstring file = tempPath(L"beside.swf");
    ASSERT_TRUE(writeFileBytes(file, bytes));
    ASSERT_TRUE(writeFileBytes(tempPath(L"refused.swf"), bytes));
    const std::wstring folder = file.substr(0, file.find_last_of(L'\\'));
    ASSERT_EQ(put(d.get(), L"Base", Variant::fromString(folder)), S_OK);
    // Left to the control: the file, relative to Base.
    EXPECT_EQ(invoke(d.get(), L"LoadMovie", DISPATCH_METHOD,
                     {Variant::fromLong(0), Variant::fromString(L"beside.swf")}),
              S_OK);
    EXPECT_TRUE(transcriptHas("\"url\":\"beside.swf\",\"source\":\"file\",\"ok\":true"));
    EXPECT_EQ(getText(d.get(), L"Movie"), L"beside.swf");
    // "Not found" is the container's last word, although the file is there beside Base.
    EXPECT_EQ(invoke(d.get(), L"LoadMovie", DISPATCH_METHOD,
                     {Variant::fromLong(0), Variant::fromString(L"refused.swf")}),
              DISP_E_EXCEPTION);
    EXPECT_TRUE(
        transcriptHas("\"url\":\"refused.swf\",\"ok\":false,\"error\":\"the container could not serve "
                      "the URL (0x800C0005)\""));
    EXPECT_EQ(site->requestedUrls,
              (std::vector<std::wstring>{L"vzmem://form0/movie.swf", L"vzmem://form0/broken.swf",
                                         L"beside.swf", L"refused.swf"}));
    object->Close(OLECLOSE_NOSAVE);
    object->SetClientSite(nullptr);
    site->Release();
}

// Catches network URLs the container leaves to the control failing to load (a real player loads
// them itself), an HTTP error or a dead address reported as a loaded movie or hanging, and other
// schemes fetched as files: the control loads http URLs over the network, into level 0 and into
// other levels.
TEST_F(PlayerControlTest, UrlsLeftToTheControlComeFromTheNetwork) {
    MovieRecipe recipe;
    recipe.version = 13;
    recipe.lzma = true;
    recipe.frames = 4;
    vz::test::LoopbackHttpServer server(
        {{"/movies/net.swf", {200, makeMovie(recipe)}}, {"/movies/gone.swf", {410, {}}}});
    ASSERT_NE(server.port(), 0);
    const std::wstring movieUrl = server.url("/movies/net.swf");
    const std::wstring goneUrl = server.url("/movies/gone.swf");
    const std::wstring missingUrl = server.url("/missing.swf");
    // A port that a server of ours held and let go: nothing listens there now.
    std::wstring deadUrl;
    {
        vz::test::LoopbackHttpServer gone({});
        deadUrl = gone.url("/movie.swf");
    }
    const std::wstring ftpUrl = L"ftp://127.0.0.1/movie.swf";
    ComPtr<IOleObject> object = createControl();
    ASSERT_TRUE(object);
    Site* site = new Site(host_, false);
    site->offerBindHost = true;
    for (const std::wstring& url : {movieUrl, goneUrl, missingUrl, deadUrl, ftpUrl}) {
        site->declined.insert(url);
    }
    ASSERT_EQ(object->SetClientSite(site), S_OK);
    ComPtr<IDispatch> d;
    ASSERT_EQ(object.as(d), S_OK);

    EXPECT_EQ(put(d.get(), L"Movie", Variant::fromString(movieUrl)), S_OK);
    EXPECT_EQ(getLong(d.get(), L"ReadyState"), 4);
    EXPECT_EQ(getLong(d.get(), L"TotalFrames"), 4);
    EXPECT_TRUE(transcriptHas("\"source\":\"network\",\"ok\":true,\"version\":13"));
    EXPECT_EQ(
        invoke(d.get(), L"LoadMovie", DISPATCH_METHOD, {Variant::fromLong(2), Variant::fromString(movieUrl)}),
        S_OK);
    struct Refusal {
        std::wstring url;
        const char* error;
    };
    const Refusal refusals[] = {
        {goneUrl, "\"error\":\"the server answered HTTP status 410\""},
        {missingUrl, "\"error\":\"the server answered HTTP status 404\""},
        {deadUrl, "\"error\":\"the request failed"},
        {ftpUrl, "\"error\":\"the control loads no ftp URLs\""},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(std::string(r.url.begin(), r.url.end()));
        const ULONGLONG started = ::GetTickCount64();
        EXPECT_EQ(put(d.get(), L"Movie", Variant::fromString(r.url)), DISP_E_EXCEPTION);
        EXPECT_LT(::GetTickCount64() - started, 4u * vz::player::kHttpStepTimeoutMs);
        EXPECT_EQ(getLong(d.get(), L"ReadyState"), 0);
        EXPECT_TRUE(transcriptHas(r.error));
    }
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"/movies/net.swf", "/movies/net.swf",
                                                           "/movies/gone.swf", "/missing.swf"}));
    object->Close(OLECLOSE_NOSAVE);
    object->SetClientSite(nullptr);
    site->Release();
    // WinHTTP's own threads run on after a fetch: unloaded then, the library took a 32-bit run
    // down with a thread executing in it.
    EXPECT_NE(GetModuleHandleW(L"winhttp.dll"), nullptr) << "winhttp.dll unloaded after the fetches";
}

// Catches a control that keeps references to its site or event sink after the container's
// teardown (a cycle that leaks both), windowed and windowless, also after scripted calls.
TEST_F(PlayerControlTest, TeardownReleasesSiteAndSink) {
    MovieRecipe recipe;
    recipe.script = "call <invoke name=\"x\"/>\nwait frames 1\ntrace done\n";
    for (bool transparent : {false, true}) {
        start(recipe, transparent);
        sink_->answer = [](const std::wstring&) { return std::wstring(L"<string>a</string>"); };
        ASSERT_TRUE(waitForTranscript("\"ev\":\"script-end\""));
        Site* site = site_;
        EventSink* sink = sink_;
        site->AddRef();
        sink->AddRef();
        stop();
        EXPECT_EQ(site->refs(), 1u) << "transparent=" << transparent;
        EXPECT_EQ(sink->refs(), 1u) << "transparent=" << transparent;
        site->Release();
        sink->Release();
        ::DeleteFileW(transcript_.c_str());
    }
    // Timer and posted messages still queued for the destroyed controls must find nothing to crash on.
    pumpUntil([] { return false; }, 100);
}

// Catches a transcript written although VZ_PLAYER_TRANSCRIPT is unset, and lines without the
// player id and time stamp that tests and measurements rely on.
TEST_F(PlayerControlTest, TranscriptOnlyWhenAskedAndStamped) {
    MovieRecipe recipe;
    start(recipe);
    ASSERT_TRUE(waitForTranscript("{\"ev\":\"frame\",\"frame\":1,\"player\":"));
    for (const std::string& line : readLines(transcript_)) {
        EXPECT_EQ(line.front(), '{') << line;
        EXPECT_NE(line.find(",\"t\":1"), std::string::npos) << line; // milliseconds since 1970 (13 digits)
        EXPECT_EQ(line.back(), '}') << line;
    }
    stop();
    // A control created after the variable was unset writes nothing (the old file stays as it was).
    const size_t before = readLines(transcript_).size();
    ::SetEnvironmentVariableW(L"VZ_PLAYER_TRANSCRIPT", nullptr);
    start(recipe);
    EXPECT_EQ(put(dispatch_.get(), L"Base", Variant::fromString(L"C:\\")), S_OK);
    pumpUntil([] { return false; }, 100);
    stop();
    EXPECT_EQ(readLines(transcript_).size(), before);
}

// Catches input to the windowed control's own window that is not seen by the control, and a
// context-menu request passed on to the container's window.
TEST_F(PlayerControlTest, WindowedInputReachesTheControl) {
    MovieRecipe recipe;
    start(recipe);
    ComPtr<IOleWindow> window;
    ASSERT_EQ(object_.as(window), S_OK);
    HWND inner = nullptr;
    ASSERT_EQ(window->GetWindow(&inner), S_OK);
    ::SendMessageW(inner, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6));
    ::SendMessageW(inner, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(::SendMessageW(inner, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(inner), MAKELPARAM(20, 30)), 0);
    EXPECT_TRUE(transcriptHas("{\"ev\":\"input\",\"msg\":\"lbuttondown\",\"x\":5,\"y\":6"));
    EXPECT_TRUE(transcriptHas("{\"ev\":\"input\",\"msg\":\"keydown\",\"key\":65"));
    EXPECT_TRUE(transcriptHas("{\"ev\":\"input\",\"msg\":\"contextmenu\""));
}

// Catches state shared between two players of one process (variables, frames, transcript ids),
// as a runtime with several forms has.
TEST_F(PlayerControlTest, PlayersAreIndependent) {
    MovieRecipe recipe;
    recipe.frames = 4;
    const std::wstring path = tempPath(L"second.swf");
    ASSERT_TRUE(writeFileBytes(path, makeMovie(recipe)));
    ComPtr<IOleObject> a = createControl();
    ComPtr<IOleObject> b = createControl();
    ASSERT_TRUE(a && b);
    ComPtr<IDispatch> da, db;
    ASSERT_EQ(a.as(da), S_OK);
    ASSERT_EQ(b.as(db), S_OK);
    ASSERT_EQ(put(da.get(), L"Movie", Variant::fromString(path)), S_OK);
    ASSERT_EQ(put(db.get(), L"Movie", Variant::fromString(path)), S_OK);
    ASSERT_EQ(invoke(da.get(), L"SetVariable", DISPATCH_METHOD,
                     {Variant::fromString(L"v"), Variant::fromString(L"a")}),
              S_OK);
    ASSERT_EQ(invoke(db.get(), L"SetVariable", DISPATCH_METHOD,
                     {Variant::fromString(L"v"), Variant::fromString(L"b")}),
              S_OK);
    ASSERT_EQ(invoke(da.get(), L"GotoFrame", DISPATCH_METHOD, {Variant::fromLong(2)}), S_OK);
    ASSERT_EQ(invoke(db.get(), L"Stop", DISPATCH_METHOD, {}), S_OK);
    ASSERT_EQ(invoke(da.get(), L"Stop", DISPATCH_METHOD, {}), S_OK);
    Variant va, vb;
    ASSERT_EQ(invoke(da.get(), L"GetVariable", DISPATCH_METHOD, {Variant::fromString(L"v")}, &va), S_OK);
    ASSERT_EQ(invoke(db.get(), L"GetVariable", DISPATCH_METHOD, {Variant::fromString(L"v")}, &vb), S_OK);
    std::wstring ta, tb;
    va.toString(ta);
    vb.toString(tb);
    EXPECT_EQ(ta, L"a");
    EXPECT_EQ(tb, L"b");
    EXPECT_EQ(getLong(da.get(), L"CurrentFrame"), 2);
    EXPECT_EQ(getLong(db.get(), L"CurrentFrame"), 0);
    // Each player's lines carry its own id.
    std::vector<std::string> ids;
    for (const std::string& line : readLines(transcript_)) {
        if (line.find("\"ev\":\"create\"") != std::string::npos) {
            ids.push_back(line.substr(line.find("\"player\":")));
        }
    }
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0].substr(0, 12), ids[1].substr(0, 12));
    a->Close(OLECLOSE_NOSAVE);
    b->Close(OLECLOSE_NOSAVE);
}

// Catches windows leaked by activation and teardown (the hidden timer window, the inner window):
// after many player lifetimes, windowed and windowless, the process has the windows it had.
// (GDI object counts cannot be read under Wine: GetGuiResources reports 0.)
TEST_F(PlayerControlTest, NoWindowsLeakOverManyPlayers) {
    MovieRecipe recipe;
    recipe.frames = 2;
    recipe.fps = 100;
    recipe.script = "call <invoke name=\"x\"/>\n";
    auto counts = [this] {
        int messageOnly = 0;
        // Message-only windows of this process only: tests running beside this one make theirs.
        for (HWND w = nullptr; (w = ::FindWindowExW(HWND_MESSAGE, w, nullptr, nullptr)) != nullptr;) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(w, &owner);
            messageOnly += owner == ::GetCurrentProcessId() ? 1 : 0;
        }
        int children = 0;
        for (HWND w = nullptr; (w = ::FindWindowExW(host_, w, nullptr, nullptr)) != nullptr;) {
            ++children;
        }
        return std::make_pair(messageOnly, children);
    };
    auto cycle = [&](int i) {
        const bool transparent = i % 2 == 1;
        start(recipe, transparent, L"leak.swf");
        pumpUntil([] { return false; }, 40);
        if (transparent) {
            ComPtr<IViewObject> view;
            ASSERT_EQ(object_.as(view), S_OK);
            vz::UniqueDc dc(::CreateCompatibleDC(nullptr));
            vz::UniqueBitmap bitmap;
            {
                vz::WindowDcGuard screen(nullptr);
                bitmap.reset(::CreateCompatibleBitmap(screen.get(), 50, 50));
            }
            vz::SelectObjectGuard selected(dc.get(), bitmap.get());
            RECTL bounds{0, 0, 50, 50};
            view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc.get(), &bounds, nullptr, nullptr,
                       0);
        }
        stop();
    };
    cycle(0);
    cycle(1);
    const auto before = counts();
    EXPECT_EQ(before.second, 0);
    for (int i = 0; i < 10; ++i) {
        cycle(i);
        if (i == 4) {
            // While a player lives its windows are there (so the count can see a leak).
            start(recipe, false, L"leak.swf");
            EXPECT_EQ(counts(), std::make_pair(before.first + 1, 1));
            stop();
        }
    }
    EXPECT_EQ(counts(), before);
}

// Catches a windowed control that does not paint the stage into its window.
TEST_F(PlayerControlTest, WindowedPaintShowsTheStage) {
    MovieRecipe recipe;
    recipe.background = 0xC02040;
    start(recipe);
    ComPtr<IOleWindow> window;
    ASSERT_EQ(object_.as(window), S_OK);
    HWND inner = nullptr;
    ASSERT_EQ(window->GetWindow(&inner), S_OK);
    ASSERT_TRUE(waitForTranscript("\"ev\":\"frame\",\"frame\":1"));
    ::UpdateWindow(inner);
    pumpUntil([] { return false; }, 200);
    const COLORREF c = ::GetPixel(vz::WindowDcGuard(inner).get(), 150, 120);
    EXPECT_EQ(c, RGB(0xC0, 0x20, 0x40));
}

} // namespace
} // namespace vz::player::test
