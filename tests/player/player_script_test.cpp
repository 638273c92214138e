// The stand-in player's script language, natively: parsing (accepted and refused lines), the
// request texts it builds, waits driven by a fake clock and frames, reactions to SetVariable and
// CallFunction, and the transcript lines it writes.
#include "player/script/invoke_xml.h"
#include "player/script/json_line.h"
#include "player/script/player_script.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>

namespace vz::player {
namespace {

class FakeHost final : public ScriptHost {
public:
    // Answers first, then calls back (as a container may): neither may change the texts of a call
    // that is still out.
    void externalCall(std::string_view requestText, std::string& answer) override {
        const std::string request(requestText);
        calls.push_back(request);
        auto it = answers.find(request);
        answer = it == answers.end() ? defaultAnswer : it->second;
        const std::string given = answer;
        if (onCall) {
            onCall(request);
        }
        EXPECT_EQ(requestText, request) << "the request changed while the call was out";
        EXPECT_EQ(answer, given) << "the answer changed while the call was out";
    }
    void log(const std::string& line) override { lines.push_back(line); }
    bool gotoFrame(int64_t frame) override {
        if (frame > totalFrames) {
            return false;
        }
        frames.push_back(frame);
        return true;
    }
    bool gotoLabel(const std::string& label) override {
        if (label != "intro") {
            return false;
        }
        frames.push_back(2);
        return true;
    }
    void setPlaying(bool p) override { playing.push_back(p); }
    void fsCommand(const std::string& c, const std::string& a) override { fsCommands.push_back(c + "|" + a); }
    uint64_t nowMs() override { return now; }

    bool logged(const std::string& piece) const {
        for (const auto& l : lines) {
            if (l.find(piece) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    uint64_t now = 1000;
    int64_t totalFrames = 5;
    std::string defaultAnswer = "<string>ok</string>";
    std::map<std::string, std::string> answers;
    std::function<void(const std::string&)> onCall;
    std::vector<std::string> calls;
    std::vector<std::string> lines;
    std::vector<int64_t> frames;
    std::vector<bool> playing;
    std::vector<std::string> fsCommands;
};

// Catches lines refused that the language accepts, or accepted that it refuses (with the line
// number reported), and comments/blank lines/CRLF handled as commands.
TEST(PlayerScriptParse, AcceptsAndRefusesLines) {
    struct Case {
        const char* line;
        bool ok;
        Op op;
    };
    const Case cases[] = {
        {"trace hello world", true, Op::Trace},
        {"trace", true, Op::Trace},
        {"set a 1 2 3", true, Op::Set},
        {"set a", true, Op::Set},
        {"set", false, Op::Trace},
        {"unset a", true, Op::Unset},
        {"unset a b", false, Op::Trace},
        {"call <invoke name=\"x\"/>", true, Op::Call},
        {"call >v <invoke/>", true, Op::Call},
        {"call", false, Op::Trace},
        {"call >v", false, Op::Trace},
        {"invoke f 1 \"two\" true", true, Op::Invoke},
        {"invoke", false, Op::Trace},
        {"invoke f \"open", false, Op::Trace},
        {"invoke f \"a\"b", false, Op::Trace},
        {"pelk pelk.A.b 000001", true, Op::Pelk},
        {"pelk pelk.A.b", false, Op::Trace},
        {"quit", true, Op::Quit},
        {"quit -3", true, Op::Quit},
        {"quit x", false, Op::Trace},
        {"fscommand quit", true, Op::FsCommand},
        {"fscommand", false, Op::Trace},
        {"wait 100", true, Op::WaitMs},
        {"wait -1", false, Op::Trace},
        {"wait 99999999999", false, Op::Trace},
        {"wait soon", false, Op::Trace},
        {"wait frames 2", true, Op::WaitFrames},
        {"wait frames 0", false, Op::Trace},
        {"wait var x", true, Op::WaitVar},
        {"wait var x timeout 50", true, Op::WaitVar},
        {"wait var x timeout", false, Op::Trace},
        {"wait var x later 50", false, Op::Trace},
        {"wait called f timeout 10", true, Op::WaitCall},
        {"wait called", false, Op::Trace},
        {"expect a 1", true, Op::Expect},
        {"function f <string>1</string>", true, Op::Function},
        {"on set a trace changed", true, Op::OnSet},
        {"on call f set n 1", true, Op::OnCall},
        {"on set a wait 10", false, Op::Trace},
        {"on set a on set b trace x", false, Op::Trace},
        {"on set a end", false, Op::Trace},
        {"on get a trace x", false, Op::Trace},
        {"on set a", false, Op::Trace},
        {"goto 3", true, Op::Goto},
        {"goto intro", true, Op::Goto},
        {"goto 0", true, Op::Goto}, // not a frame number: taken as a label, refused when run
        {"goto", false, Op::Trace},
        {"play", true, Op::Play},
        {"stop now", false, Op::Trace},
        {"end", true, Op::End},
        {"jump 3", false, Op::Trace},
        {"repeat 3 call <invoke name=\"b\"/>", true, Op::Repeat},
        {"repeat 0 trace x", false, Op::Trace},
        {"repeat 2", false, Op::Trace},
        {"repeat 2 wait 5", false, Op::Trace},
        {"repeat 2 repeat 2 trace x", false, Op::Trace},
        {"repeat 10001 trace x", false, Op::Trace},
        {"on set a repeat 2 trace x", false, Op::Trace},
    };
    for (const Case& c : cases) {
        Script s = parseScript(std::string("# comment\n\n") + c.line + "\r\n");
        if (c.ok) {
            ASSERT_EQ(s.commands.size(), 1u) << c.line;
            EXPECT_TRUE(s.errors.empty()) << c.line;
            EXPECT_EQ(s.commands[0].op, c.op) << c.line;
            EXPECT_EQ(s.commands[0].line, 3) << c.line;
        } else {
            EXPECT_TRUE(s.commands.empty()) << c.line;
            ASSERT_EQ(s.errors.size(), 1u) << c.line;
            EXPECT_EQ(s.errors[0].line, 3) << c.line;
        }
    }
}

// Catches a BOM or an unterminated last line breaking the script, and values mis-read.
TEST(PlayerScriptParse, BomValuesAndTarget) {
    Script s = parseScript("\xEF\xBB\xBFinvoke >r f \"a \\\"b\\\"\" -1.5 null bare");
    ASSERT_EQ(s.commands.size(), 1u);
    const Command& c = s.commands[0];
    EXPECT_EQ(c.target, "r");
    EXPECT_EQ(c.name, "f");
    ASSERT_EQ(c.values.size(), 4u);
    EXPECT_EQ(c.values[0].kind, InvokeValue::Kind::String);
    EXPECT_EQ(c.values[0].text, "a \"b\"");
    EXPECT_EQ(c.values[1].kind, InvokeValue::Kind::Number);
    EXPECT_EQ(c.values[1].text, "-1.5");
    EXPECT_EQ(c.values[2].kind, InvokeValue::Kind::Null);
    EXPECT_EQ(c.values[3].kind, InvokeValue::Kind::String);
}

// Catches request texts that differ from what a player sends: XML escaping of strings and
// names, the typed values, and the direct-route parameter text with its @c@/@q@ escapes.
TEST(PlayerScriptRequests, BuildsInvokeAndDirectRouteTexts) {
    using K = InvokeValue::Kind;
    EXPECT_EQ(buildInvokeRequest("f", {}),
              "<invoke name=\"f\" returntype=\"xml\"><arguments></arguments></invoke>");
    EXPECT_EQ(
        buildInvokeRequest(
            "a&b",
            {{K::String, "<x> & 'y' \"z\""}, {K::Number, "3"}, {K::True, ""}, {K::False, ""}, {K::Null, ""}}),
        "<invoke name=\"a&amp;b\" returntype=\"xml\"><arguments><string>&lt;x&gt; &amp; &apos;y&apos; "
        "&quot;z&quot;</string><number>3</number><true/><false/><null/></arguments></invoke>");
    EXPECT_EQ(buildDirectRouteParams({}), "<{loam}>");
    EXPECT_EQ(buildDirectRouteParams({{K::String, "a,\"b\""}, {K::Number, "2"}, {K::True, ""}}),
              "<{loam}>\"a@c@@q@b@q@\",2,true");
}

// Catches a CallFunction parser that drops arguments, resolves entities wrongly, or accepts
// text that is no invoke request.
TEST(PlayerScriptRequests, ParsesInvokeRequests) {
    auto p =
        parseInvokeRequest("<invoke name=\"fn\" returntype=\"xml\"><arguments><string>a &lt;b&gt; &amp;amp; "
                           "&#65;&#x42;</string><number>-2</number><true/><null/>"
                           "<array><property id=\"0\"><string>x</string></property></array>"
                           "<string></string></arguments></invoke>");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name, "fn");
    ASSERT_EQ(p->args.size(), 6u);
    EXPECT_EQ(p->args[0], "a <b> &amp; AB");
    EXPECT_EQ(p->args[1], "-2");
    EXPECT_EQ(p->args[2], "true");
    EXPECT_EQ(p->args[3], "null");
    EXPECT_EQ(p->args[4], "<array><property id=\"0\"><string>x</string></property></array>");
    EXPECT_EQ(p->args[5], "");
    auto bare = parseInvokeRequest("<invoke name=\"g\"/>");
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->args.empty());
    for (const char* bad : {"", "hello", "<invoke>", "<invoke name=\"\">", "<invoke name=\"x",
                            "<invoke name=\"x\"><arguments><string>open</arguments></invoke>",
                            "<invoke name=\"x\"><arguments><string"}) {
        EXPECT_FALSE(parseInvokeRequest(bad)) << bad;
    }
    EXPECT_EQ(xmlUnescape("&bogus; &#0; &#xD800; & &lt"), "&bogus; &#0; &#xD800; & &lt");
}

// Catches calls that are not made in order, answers not stored, and `${}` not expanded.
TEST(PlayerScriptRun, CallsStoreAnswersAndExpandVariables) {
    FakeHost host;
    host.answers["<invoke name=\"first\" returntype=\"xml\"><arguments></arguments></invoke>"] =
        "<string>1</string>";
    ScriptRunner r(
        parseScript(
            "invoke >one first\n"
            "set who world $${literal} $x\n"
            "call <invoke name=\"say\"><arguments><string>${one}/${who}</string></arguments></invoke>\n"
            "pelk pelk.Application.getGlobalVar ${formid} \"path,\\\"x\\\"\"\n"
            "pelk pelk.Application.x \"\"\n"
            "trace done ${nobody}.\n"),
        host);
    r.setVariable("formid", "000004"); // before the start: no reaction, no run
    EXPECT_TRUE(host.calls.empty());
    r.resume();
    ASSERT_EQ(host.calls.size(), 4u);
    EXPECT_EQ(host.calls[1], "<invoke name=\"say\"><arguments><string><string>1</string>/world ${literal} "
                             "$x</string></arguments></invoke>");
    EXPECT_EQ(host.calls[2],
              "<invoke name=\"pelk.Application.getGlobalVar\" returntype=\"xml\"><arguments>"
              "<string>000004</string><string>&lt;{loam}&gt;&quot;path@c@@q@x@q@&quot;</string>"
              "</arguments></invoke>");
    // An empty form id falls back to the main form's.
    EXPECT_NE(host.calls[3].find("<string>000000</string>"), std::string::npos);
    EXPECT_EQ(r.getVariable("one"), "<string>1</string>");
    EXPECT_EQ(r.getVariable("_answer"), "<string>ok</string>");
    EXPECT_TRUE(host.logged("{\"ev\":\"trace\",\"text\":\"done .\"}"));
    EXPECT_TRUE(host.logged("{\"ev\":\"script-end\"}"));
    EXPECT_TRUE(r.finished());
}

// Catches a secure variable written to the transcript in clear (the runtime's own trace hides it),
// a redaction that keeps the value from the movie, and other calls' answers hidden.
TEST(PlayerScriptRun, SecureVariableAnswersStayOutOfTheTranscript) {
    struct Case {
        const char* request;
        bool secure;
    };
    const Case cases[] = {
        {"<invoke name=\"pelk.Application.getSecureVar\" returntype=\"xml\"><arguments/></invoke>", true},
        {"<invoke name=\"getSecureVar\"><arguments></arguments></invoke>", true},
        {"<invoke name=\"pelk.Plugin.getSecureVar\" returntype=\"xml\"><arguments><broken</invoke>", true},
        {"<invoke name=\"pelk.Application.getGlobalVar\" returntype=\"xml\"></invoke>", false},
        {"<invoke name=\"pelk.Application.getSecureVars\"></invoke>", false},
        {"<invoke name=\"pelk.getSecureVar.other\"></invoke>", false},
        {"<invoke name=\"getSecureVar", false},
        {"getSecureVar", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSecureVariableRequest(c.request), c.secure) << c.request;
    }

    FakeHost host;
    host.defaultAnswer = "<string>hush-hush</string>";
    ScriptRunner r(parseScript("pelk >secret pelk.Application.getSecureVar 000000 key\n"
                               "pelk >plain pelk.Application.getGlobalVar 000000 key\n"),
                   host);
    r.resume();
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(r.getVariable("secret"), "<string>hush-hush</string>");
    std::size_t clear = 0;
    for (const std::string& line : host.lines) {
        clear += line.find("hush-hush") != std::string::npos ? 1 : 0;
    }
    // Only the ordinary call's answer is written.
    EXPECT_EQ(clear, 1u);
    EXPECT_TRUE(host.logged("getSecureVar"));
    EXPECT_TRUE(host.logged("\"answer\":\"<secure value not traced>\""));
    EXPECT_TRUE(host.logged("getGlobalVar"));
}

// Catches waits that end early or never: time, frames, variables, function calls and timeouts.
TEST(PlayerScriptRun, WaitsFollowClockFramesAndEvents) {
    FakeHost host;
    ScriptRunner r(parseScript("wait 100\ntrace a\nwait frames 2\ntrace b\nwait var go\ntrace c\n"
                               "function f <string>r</string>\nwait called f\ntrace d\n"
                               "wait var never timeout 50\ntrace e\n"),
                   host);
    r.resume();
    EXPECT_FALSE(host.logged("\"text\":\"a\""));
    EXPECT_EQ(r.wakeTime(), 1100u);
    host.now = 1099;
    r.resume();
    EXPECT_FALSE(host.logged("\"text\":\"a\""));
    host.now = 1100;
    r.resume();
    EXPECT_TRUE(host.logged("\"text\":\"a\""));
    EXPECT_FALSE(r.wakeTime());
    r.frameTick();
    EXPECT_FALSE(host.logged("\"text\":\"b\""));
    r.frameTick();
    EXPECT_TRUE(host.logged("\"text\":\"b\""));
    r.resume();
    EXPECT_FALSE(host.logged("\"text\":\"c\""));
    r.setVariable("go", "");
    EXPECT_TRUE(host.logged("\"text\":\"c\""));
    EXPECT_FALSE(host.logged("\"text\":\"d\""));
    EXPECT_EQ(r.callFunction("f", {}), "<string>r</string>");
    EXPECT_TRUE(host.logged("\"text\":\"d\""));
    EXPECT_EQ(r.wakeTime(), host.now + 50);
    host.now += 50;
    r.resume();
    EXPECT_TRUE(host.logged("{\"ev\":\"timeout\",\"line\":10,\"wait\":\"var\",\"name\":\"never\"}"));
    EXPECT_TRUE(host.logged("\"text\":\"e\""));
}

// Catches `wait called` that misses a call made before the wait began, or counts one call twice.
TEST(PlayerScriptRun, WaitCalledConsumesEachCallOnce) {
    FakeHost host;
    ScriptRunner r(parseScript("function f x\nwait called f\ntrace one\nwait called f\ntrace two\n"), host);
    r.resume();
    r.callFunction("f", {});
    EXPECT_TRUE(host.logged("\"text\":\"one\""));
    EXPECT_FALSE(host.logged("\"text\":\"two\""));
    r.callFunction("f", {});
    EXPECT_TRUE(host.logged("\"text\":\"two\""));
}

// Catches reactions that do not run, run for other names, or lose the function's arguments;
// and a call from inside a reaction (re-entering the runner) breaking the outer wait.
TEST(PlayerScriptRun, ReactionsToSetVariableAndCallFunction) {
    FakeHost host;
    ScriptRunner r(parseScript("function add <number>${_arg1}${_arg2}</number>\n"
                               "on call add set last ${_argc}:${_arg1}\n"
                               "on set pelk.__callFunction invoke >reply seen \"${pelk.__callFunction}\"\n"
                               "wait var reply\ntrace got ${reply}\n"),
                   host);
    r.resume();
    EXPECT_FALSE(r.callFunction("missing", {}));
    EXPECT_EQ(r.callFunction("add", {"4", "2"}), "<number>42</number>");
    EXPECT_EQ(r.getVariable("last"), "2:4");
    EXPECT_TRUE(host.logged(
        "{\"ev\":\"function\",\"name\":\"add\",\"args\":[\"4\",\"2\"],\"answer\":\"<number>42</number>\"}"));
    r.setVariable("other", "x");
    EXPECT_TRUE(host.calls.empty());
    r.setVariable("pelk.__callFunction", "onX!}}v{}!1");
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0],
              "<invoke name=\"seen\" returntype=\"xml\"><arguments><string>onX!}}v{}!1</string>"
              "</arguments></invoke>");
    EXPECT_TRUE(host.logged("\"text\":\"got <string>ok</string>\""));
}

// Catches a re-entrant SetVariable (made by the container while a scripted call is out) that is
// lost or that runs the script a second time inside the call.
TEST(PlayerScriptRun, ReentrantSetVariableDuringCall) {
    FakeHost host;
    ScriptRunner* runner = nullptr;
    host.onCall = [&](const std::string&) { runner->setVariable("during", "yes"); };
    ScriptRunner r(parseScript("call <invoke name=\"x\"/>\nwait var during\ntrace after\n"), host);
    runner = &r;
    r.resume();
    EXPECT_EQ(host.calls.size(), 1u);
    EXPECT_TRUE(host.logged("\"text\":\"after\""));
    EXPECT_TRUE(r.finished());
}

// Catches calls nested inside a call (the container sets a variable whose reaction makes its own
// call, twice deep) that build their request or take their answer in the outer call's buffers:
// the fake host checks each call's texts once its callbacks are done, and every answer must
// reach its own variable.
TEST(PlayerScriptRun, NestedCallsLeaveTheOuterCallsTextsAlone) {
    FakeHost host;
    ScriptRunner* runner = nullptr;
    host.onCall = [&](const std::string& request) {
        if (request.find("outer") != std::string::npos) {
            runner->setVariable("middle", "a value long enough to move a shared buffer elsewhere");
        } else if (request.find("middle") != std::string::npos) {
            runner->setVariable("inner", "x");
        }
    };
    host.answers["<invoke name=\"pelk.Test.outer\" returntype=\"xml\"><arguments><string>000001</string>"
                 "<string>&lt;{loam}&gt;&quot;o&quot;</string></arguments></invoke>"] =
        "<string>outer</string>";
    ScriptRunner r(parseScript("on set middle pelk >gotMiddle pelk.Test.middle 000002 \"${middle}\" 7\n"
                               "on set inner call >gotInner <invoke name=\"inner\"/>\n"
                               "pelk >gotOuter pelk.Test.outer 000001 \"o\"\n"),
                   host);
    runner = &r;
    r.resume();
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[1], "<invoke name=\"pelk.Test.middle\" returntype=\"xml\"><arguments>"
                             "<string>000002</string><string>&lt;{loam}&gt;&quot;a value long enough to "
                             "move a shared buffer elsewhere&quot;,7</string></arguments></invoke>");
    EXPECT_EQ(host.calls[2], "<invoke name=\"inner\"/>");
    EXPECT_EQ(r.getVariable("gotOuter"), "<string>outer</string>");
    EXPECT_EQ(r.getVariable("gotMiddle"), "<string>ok</string>");
    EXPECT_EQ(r.getVariable("gotInner"), "<string>ok</string>");
    // The outer call ended last: its answer is the latest.
    EXPECT_EQ(r.getVariable("_answer"), "<string>outer</string>");
    EXPECT_TRUE(r.finished());
}

// Catches `repeat` running its command the wrong number of times or not stopping on halt.
TEST(PlayerScriptRun, RepeatRunsItsCommand) {
    FakeHost host;
    ScriptRunner* runner = nullptr;
    ScriptRunner r(parseScript("repeat 3 call <invoke name=\"n\"/>\nrepeat 5 invoke stop\n"), host);
    runner = &r;
    host.onCall = [&](const std::string& request) {
        if (host.calls.size() == 5 && request.find("stop") != std::string::npos) {
            runner->halt();
        }
    };
    r.resume();
    EXPECT_EQ(host.calls.size(), 5u); // three, then two before the halt
}

// Catches a script that goes on after its movie was unloaded from inside one of its calls.
TEST(PlayerScriptRun, HaltInsideACallStopsTheScript) {
    FakeHost host;
    ScriptRunner* runner = nullptr;
    host.onCall = [&](const std::string&) { runner->halt(); };
    ScriptRunner r(parseScript("call <invoke name=\"x\"/>\ntrace after\nwait 10\n"), host);
    runner = &r;
    r.resume();
    EXPECT_FALSE(host.logged("after"));
    EXPECT_TRUE(r.finished());
    EXPECT_FALSE(r.wakeTime());
}

// Catches expect results logged wrongly, goto/play/stop/fscommand/quit not reaching the host,
// bad lines not reported when the script starts, and `end` not stopping the script.
TEST(PlayerScriptRun, ExpectGotoQuitAndEnd) {
    FakeHost host;
    ScriptRunner r(parseScript("set a 1\nexpect a 1\nexpect a 2\nexpect nothing x\n"
                               "goto 3\ngoto 9\ngoto intro\ngoto outro\nstop\nplay\n"
                               "fscommand fullscreen true\nbogus line\nquit 7\nend\ntrace never\n"),
                   host);
    r.setVariable("_formid", "000002");
    r.resume();
    EXPECT_TRUE(host.logged("{\"ev\":\"script-error\",\"line\":12,\"message\":\"unknown command 'bogus'\"}"));
    EXPECT_TRUE(host.logged(
        "{\"ev\":\"expect\",\"line\":2,\"name\":\"a\",\"expected\":\"1\",\"actual\":\"1\",\"ok\":true}"));
    EXPECT_TRUE(host.logged(
        "{\"ev\":\"expect\",\"line\":3,\"name\":\"a\",\"expected\":\"2\",\"actual\":\"1\",\"ok\":false}"));
    EXPECT_TRUE(host.logged("\"name\":\"nothing\",\"expected\":\"x\",\"actual\":null,\"ok\":false"));
    EXPECT_EQ(host.frames, (std::vector<int64_t>{3, 2}));
    EXPECT_TRUE(host.logged("{\"ev\":\"script-error\",\"line\":6,\"message\":\"no frame 9\"}"));
    EXPECT_TRUE(host.logged("{\"ev\":\"script-error\",\"line\":8,\"message\":\"no label 'outro'\"}"));
    EXPECT_EQ(host.playing, (std::vector<bool>{false, true}));
    EXPECT_EQ(host.fsCommands, (std::vector<std::string>{"fullscreen|true"}));
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0], "<invoke name=\"pelk.Application.exitWithCode\" returntype=\"xml\"><arguments>"
                             "<string>000002</string><string>&lt;{loam}&gt;7</string></arguments></invoke>");
    EXPECT_FALSE(host.logged("never"));
    EXPECT_TRUE(r.finished());
}

// Catches transcript lines with unescaped keys or texts (invalid JSON for quotes, controls or bad
// UTF-8 bytes), and numbers, booleans or lists written in the wrong form.
TEST(PlayerScriptJson, FieldsAreValidJson) {
    EXPECT_EQ(JsonLine().field("k\"", std::string_view("a\n\x01\x80 \xC3\xA9")).str(),
              "{\"k\\\"\":\"a\\n\\u0001\\ufffd \xC3\xA9\"}");
    EXPECT_EQ(
        JsonLine().field("n", 5).field("b", false).field("l", std::vector<std::string>{"x", "\\"}).str(),
        "{\"n\":5,\"b\":false,\"l\":[\"x\",\"\\\\\"]}");
}

// The name of each `<invoke name="...">` request, in order.
std::vector<std::string> invokedNames(const std::vector<std::string>& calls) {
    std::vector<std::string> names;
    const std::string prefix = "<invoke name=\"";
    for (const auto& c : calls) {
        const auto end = c.find('"', prefix.size());
        names.push_back(c.rfind(prefix, 0) == 0 && end != std::string::npos
                            ? c.substr(prefix.size(), end - prefix.size())
                            : c);
    }
    return names;
}

// Catches a demo main movie that would not end the demo by itself: a refused line, a missing
// handshake step or call, an event callback left unregistered, a wait that never ends, or no
// exitWithCode(0) at the end.
TEST(DemoMainScript, HandshakeCallsTimerThenExitCodeZero) {
    std::ifstream in(VZ_DEMO_MAIN_SCRIPT, std::ios::binary);
    ASSERT_TRUE(in) << VZ_DEMO_MAIN_SCRIPT;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Script script = parseScript(text);
    EXPECT_TRUE(script.errors.empty()) << script.errors.front().line << ": " << script.errors.front().message;

    FakeHost host;
    ScriptRunner r(std::move(script), host);
    r.resume();
    // The handshake, a few calls, the second form opened and a timer, then the menu bar, the tray
    // and the context menu.
    EXPECT_EQ(invokedNames(host.calls), (std::vector<std::string>{"pelk.hasEI",
                                                                  "pelk.initialise",
                                                                  "pelk.flash9ready",
                                                                  "pelk.Application.getGlobalVar",
                                                                  "pelk.Application.getFormNames",
                                                                  "pelk.Forms.show",
                                                                  "pelk.Application.Timer.start",
                                                                  "pelk.Menu.Main.addMenu",
                                                                  "pelk.Menu.Main.addMenuItem",
                                                                  "pelk.Menu.Main.addMenuSeparator",
                                                                  "pelk.Menu.Main.addMenuItem",
                                                                  "pelk.Menu.Main.addMenu",
                                                                  "pelk.Menu.Main.addMenuItem",
                                                                  "pelk.Menu.Main.addMenuItem",
                                                                  "pelk.Menu.Main.setmenuType",
                                                                  "pelk.Application.minimizeToTray",
                                                                  "pelk.Menu.Tray.addMenuItem",
                                                                  "pelk.Menu.Tray.addMenuSeparator",
                                                                  "pelk.Menu.Tray.addMenuItem",
                                                                  "pelk.Menu.Tray.setmenuType",
                                                                  "pelk.Menu.Tray.seticonHint",
                                                                  "pelk.Menu.Tray.showBalloon",
                                                                  "pelk.Menu.Context.addMenuItem",
                                                                  "pelk.Menu.Context.setmenuType"}));
    EXPECT_TRUE(host.logged("\"text\":\"menus built\""));
    EXPECT_FALSE(r.finished());
    // On the direct route the timer's handler call arrives through the event callback.
    EXPECT_TRUE(r.callFunction("PELKAS3EVENTCALLBACK", {"onAppTimer1!}}v{}!0"}).has_value());
    EXPECT_TRUE(host.logged("\"text\":\"event: onAppTimer1"));
    for (int step = 0; step < 10 && !r.finished(); ++step) {
        const auto wake = r.wakeTime();
        ASSERT_TRUE(wake.has_value()) << "the script waits for something that never comes";
        host.now = *wake;
        r.resume();
    }
    EXPECT_TRUE(r.finished());
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.back(),
              "<invoke name=\"pelk.Application.exitWithCode\" returntype=\"xml\"><arguments>"
              "<string>000000</string><string>&lt;{loam}&gt;0</string></arguments></invoke>");
    EXPECT_FALSE(host.logged("\"ev\":\"timeout\""));
}

TEST(DemoMainScript, MenuChoicesReachTheScript) {
    // Catches the demo's menus doing nothing when chosen: in mode "variable" a choice sets
    // menu_<item> in the movie, and the script's reactions call the runtime.
    std::ifstream in(VZ_DEMO_MAIN_SCRIPT, std::ios::binary);
    ASSERT_TRUE(in) << VZ_DEMO_MAIN_SCRIPT;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    struct Case {
        const char* variable;
        const char* call; // the runtime command the choice makes
    };
    const Case cases[] = {
        {"menu_About___", "pelk.Menu.Tray.showBalloon"},
        {"menu_Shake_window", "pelk.Application.shake"},
        {"menu_Minimize_to_tray", "pelk.Application.minimize"},
        {"menu_Show_the_demo", "pelk.Application.restore"},
        {"menu_Exit", "pelk.Application.exitWithCode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        FakeHost host;
        ScriptRunner r(parseScript(text), host);
        r.resume();
        ASSERT_TRUE(host.logged("\"text\":\"menus built\""));
        const std::size_t before = host.calls.size();
        r.setVariable(c.variable, "true");
        ASSERT_EQ(host.calls.size(), before + 1);
        EXPECT_EQ(invokedNames({host.calls.back()}), std::vector<std::string>{c.call});
    }
    // Exit ends the application with code 0, as the movie's own end does.
    FakeHost host;
    ScriptRunner r(parseScript(text), host);
    r.resume();
    r.setVariable("menu_Exit", "true");
    EXPECT_TRUE(host.logged("\"ev\":\"quit\",\"code\":0"));
}

} // namespace
} // namespace vz::player
