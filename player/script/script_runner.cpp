// Running a parsed script against the control: commands, waits, reactions and the movie's
// variables and functions.
#include "player/script/player_script.h"

#include "player/script/json_line.h"
#include "player/script/script_words.h"

#include <utility>

namespace vz::player {

ScriptRunner::ScriptRunner(Script script, ScriptHost& host) : script_(std::move(script)), host_(host) {}

// Gives the caller a string of its own. The call and invoke commands expand into leased buffers
// through appendExpanded() instead, which spares an allocation per text.
std::string ScriptRunner::expand(std::string_view text) const {
    std::string out;
    out.reserve(text.size());
    appendExpanded(out, text);
    return out;
}

// Works in one pass from left to right, and a substituted value is not scanned again, so a
// variable holding "${x}" comes out literally. An unknown name expands to nothing. With a = "1",
// "x${a}$${a}" becomes "x1${a}".
void ScriptRunner::appendExpanded(std::string& out, std::string_view text) const {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '$') {
            out += text[i];
            continue;
        }
        // The escape has to be tested before the plain opening: otherwise the first dollar would
        // be copied and the "${" after it taken for a reference. Adding 2 here and 1 in the loop
        // skips its three characters.
        if (text.substr(i, 3) == "$${") {
            out += "${";
            i += 2;
            continue;
        }
        if (text.substr(i, 2) != "${") {
            out += '$';
            continue;
        }
        // The first closing brace ends the name, so references do not nest: "${a${b}}" looks up
        // "a${b" and leaves a "}" behind.
        const size_t close = text.find('}', i + 2);
        // An opening without its brace is not an error; the rest of the text is copied as written.
        if (close == std::string_view::npos) {
            out += text.substr(i);
            break;
        }
        const std::string name(text.substr(i + 2, close - i - 2));
        if (name == "_argc") {
            out += std::to_string(currentArgs_.size());
        } else if (name.rfind("_arg", 0) == 0 && name.size() > 4) {
            // Arguments count from 1, so "_arg1" is currentArgs_[0]. A name such as "_arg9" with
            // two arguments, or "_argx", gives nothing and does not fall back to a variable of
            // that name.
            auto n = parseScriptInteger(std::string_view(name).substr(4), 1, 1000000);
            if (n && static_cast<size_t>(*n) <= currentArgs_.size()) {
                out += currentArgs_[static_cast<size_t>(*n) - 1];
            }
        } else if (auto it = variables_.find(name); it != variables_.end()) {
            out += it->second;
        }
        i = close;
    }
}

// Stores without running reactions. A `set` command and the answer of a call come through here, so
// they do not trigger the onSet_ list; setVariable() does.
void ScriptRunner::storeVariable(const std::string& name, const std::string& value) {
    variables_[name] = value;
}

// The request is only a view and must stay valid until the host returns. The host may call back
// into this runner meanwhile, and such nested calls lease further buffers, leaving this answer
// intact.
void ScriptRunner::doCall(std::string_view request, const std::string& target) {
    const auto answer = texts_.lease();
    host_.externalCall(request, *answer);
    // A secure variable reaches the movie but never the transcript.
    if (host_.logging()) {
        host_.log(JsonLine()
                      .field("ev", "call")
                      .field("request", request)
                      .field("answer", isSecureVariableRequest(request) ? kSecureAnswerPlaceholder : *answer)
                      .str());
    }
    // Written after the host has returned, so that "_answer" ends up with this call's answer even
    // if a nested call stored its own there.
    storeVariable("_answer", *answer);
    if (!target.empty()) {
        storeVariable(target, *answer);
    }
}

// `invoke` and `pelk`: the request is built in place from the expanded values.
void ScriptRunner::doInvoke(const Command& c) {
    // Both leases last until doCall() has returned, because the request is passed on as a view
    // into its buffer.
    const auto request = texts_.lease();
    const auto value = texts_.lease(); // one expanded text at a time
    appendExpanded(*value, c.name);
    appendInvokeOpening(*request, *value);
    if (c.op == Op::Invoke) {
        for (const InvokeValue& v : c.values) {
            // appendExpanded() adds to what is there, so the shared buffer is emptied before each
            // value.
            value->clear();
            appendExpanded(*value, v.text);
            appendInvokeValue(*request, v.kind, *value);
        }
    } else {
        // The form id, then every other value in the direct route's one parameter text.
        const InvokeValue& formId = c.values.front();
        value->clear();
        appendExpanded(*value, formId.text);
        appendInvokeValue(*request, formId.kind, value->empty() ? std::string_view("000000") : *value);
        const auto params = texts_.lease();
        *params = kDirectRouteMarker;
        // Value 0 was the form id, so parameters start at index 1 and a comma precedes each one
        // but the first.
        for (size_t i = 1; i < c.values.size(); ++i) {
            if (i > 1) {
                *params += ',';
            }
            value->clear();
            appendExpanded(*value, c.values[i].text);
            appendDirectRouteValue(*params, c.values[i].kind, *value);
        }
        appendInvokeValue(*request, InvokeValue::Kind::String, *params);
    }
    *request += kInvokeClosing;
    doCall(*request, c.target);
}

// Records when the wait at pc_ ends, without blocking. With the clock at 1000, a wait of 250 ms
// sets waitUntil_ to 1250. A wait for a variable or call without a timeout gets no deadline, and
// clearing the old one first keeps an earlier wait's deadline from ending it.
void ScriptRunner::beginWait(const Command& c) {
    waiting_ = true;
    waitDeadline_.reset();
    const uint64_t now = host_.nowMs();
    switch (c.op) {
    case Op::WaitMs:
        waitUntil_ = now + static_cast<uint64_t>(c.number);
        break;
    case Op::WaitFrames:
        framesLeft_ = c.number;
        break;
    default:
        if (c.timeoutMs) {
            waitDeadline_ = now + static_cast<uint64_t>(*c.timeoutMs);
        }
        break;
    }
}

// Tells whether the wait at pc_ is over, and may change state: a satisfied wait for a call uses up
// one call, and a timeout is logged. Ask once per check and act on the answer.
bool ScriptRunner::waitSatisfied() {
    const Command& c = script_.commands[pc_];
    const uint64_t now = host_.nowMs();
    switch (c.op) {
    case Op::WaitMs:
        return now >= waitUntil_;
    case Op::WaitFrames:
        return framesLeft_ <= 0;
    case Op::WaitVar:
        // Existence is enough, whatever the value, so a variable set before the wait began ends it
        // at once.
        if (variables_.count(c.name)) {
            return true;
        }
        break;
    case Op::WaitCall: {
        // Calls made before the wait count too, and each wait uses up one. After two calls of a
        // name, two waits for it pass and a third waits for another call.
        int64_t& consumed = callsConsumed_[c.name];
        if (callCounts_[c.name] > consumed) {
            ++consumed;
            return true;
        }
        break;
    }
    default:
        return true;
    }
    // Tested after the condition, so a variable or call that has arrived wins over a deadline that
    // has passed as well. A timeout lets the script go on just as success does, but uses up no
    // call.
    if (waitDeadline_ && now >= *waitDeadline_) {
        host_.log(JsonLine()
                      .field("ev", "timeout")
                      .field("line", c.line)
                      .field("wait", c.op == Op::WaitVar ? "var" : "called")
                      .field("name", c.name)
                      .str());
        return true;
    }
    return false;
}

// Runs commands from pc_ until a wait is not yet over, the script ends or it is halted. The first
// call starts the script and reports its parse errors; frameTick(), setVariable() and
// callFunction() call it only after that.
void ScriptRunner::resume() {
    if (!started_) {
        started_ = true;
        for (const ScriptError& e : script_.errors) {
            host_.log(JsonLine()
                          .field("ev", "script-error")
                          .field("line", e.line)
                          .field("message", e.message)
                          .str());
        }
    }
    // pc_ moves on only after execute() returns, so without this guard a host calling back during
    // a command would run that same command again.
    if (running_) {
        return; // the outer step re-checks its wait when the nested call returns
    }
    running_ = true;
    while (!halted_) {
        if (waiting_) {
            if (!waitSatisfied()) {
                break;
            }
            waiting_ = false;
            // pc_ stays on the wait command while it lasts, since waitSatisfied(), wakeTime() and
            // frameTick() read it there.
            ++pc_;
        }
        if (pc_ >= script_.commands.size()) {
            // Later calls reach this point again, as the runner still serves variables and
            // functions after the end; the flag keeps the log to one line.
            if (!endLogged_) {
                endLogged_ = true;
                host_.log(JsonLine().field("ev", "script-end").str());
            }
            break;
        }
        const Command& c = script_.commands[pc_];
        if (isWaitCommand(c.op)) {
            // Looping back tests the new wait immediately, so one that is already satisfied does
            // not hand control back to the host.
            beginWait(c);
            continue;
        }
        if (c.op == Op::End) {
            pc_ = script_.commands.size();
            continue;
        }
        execute(c);
        ++pc_;
    }
    running_ = false;
}

// Nothing means that no clock time will end the wait: the script is not waiting, is halted, counts
// frames, or waits for a variable or call without a timeout.
std::optional<uint64_t> ScriptRunner::wakeTime() const {
    if (!waiting_ || halted_) {
        return std::nullopt;
    }
    const Command& c = script_.commands[pc_];
    if (c.op == Op::WaitMs) {
        return waitUntil_;
    }
    return waitDeadline_;
}

// Carries out one command without touching pc_, which lets reactions and `repeat` use it as well.
// A wait or `end` reached that way falls to the default case and does nothing.
void ScriptRunner::execute(const Command& c) {
    switch (c.op) {
    case Op::Trace:
        // Only the transcript sees a trace: without one the text is not even expanded.
        if (host_.logging()) {
            host_.log(JsonLine().field("ev", "trace").field("text", expand(c.text)).str());
        }
        break;
    case Op::Set:
        storeVariable(c.name, expand(c.text));
        break;
    case Op::Unset:
        variables_.erase(c.name);
        break;
    case Op::Call: {
        const auto request = texts_.lease();
        appendExpanded(*request, c.name);
        doCall(*request, c.target);
        break;
    }
    case Op::Invoke:
    case Op::Pelk:
        doInvoke(c);
        break;
    case Op::Quit: {
        host_.log(JsonLine().field("ev", "quit").field("code", c.number).str());
        // An unset or empty "_formid" is sent as 000000. The exit request is an ordinary call: its
        // answer lands in "_answer", and the script is not stopped here.
        InvokeValue formId;
        formId.text = expand("${_formid}");
        if (formId.text.empty()) {
            formId.text = "000000";
        }
        InvokeValue code;
        code.kind = InvokeValue::Kind::Number;
        code.text = std::to_string(c.number);
        InvokeValue params;
        params.text = buildDirectRouteParams({code});
        doCall(buildInvokeRequest("pelk.Application.exitWithCode", {formId, params}), {});
        break;
    }
    case Op::FsCommand: {
        const std::string command = expand(c.name);
        const std::string args = expand(c.text);
        host_.log(JsonLine().field("ev", "fscommand").field("command", command).field("args", args).str());
        host_.fsCommand(command, args);
        break;
    }
    case Op::Expect: {
        const std::string expected = expand(c.text);
        // A missing variable is logged as null and fails even when the expected text is empty. The
        // outcome is only logged; the script goes on either way.
        auto it = variables_.find(c.name);
        JsonLine line;
        line.field("ev", "expect").field("line", c.line).field("name", c.name).field("expected", expected);
        if (it == variables_.end()) {
            line.raw("actual", "null").field("ok", false);
        } else {
            line.field("actual", it->second).field("ok", it->second == expected);
        }
        host_.log(line.str());
        break;
    }
    case Op::Function:
        // Kept unexpanded, because its "${_arg1}" can be filled in only when the function is
        // called. A later definition of the same name replaces this one, whereas reactions add up.
        functions_[c.name] = c.text;
        break;
    case Op::OnSet:
        onSet_[c.name].push_back(c.reaction);
        break;
    case Op::OnCall:
        onCall_[c.name].push_back(c.reaction);
        break;
    case Op::Goto: {
        // An empty name selects the jump by frame number. A failed jump is logged and the script
        // continues.
        const bool ok = c.name.empty() ? host_.gotoFrame(c.number) : host_.gotoLabel(expand(c.name));
        if (!ok) {
            host_.log(JsonLine()
                          .field("ev", "script-error")
                          .field("line", c.line)
                          .field("message", c.name.empty() ? "no frame " + std::to_string(c.number)
                                                           : "no label '" + expand(c.name) + "'")
                          .str());
        }
        break;
    }
    case Op::Repeat:
        // Checking halted_ in each round lets a halt during the repeated command end the loop
        // early.
        for (int64_t i = 0; i < c.number && !halted_; ++i) {
            execute(*c.reaction);
        }
        break;
    case Op::Play:
        host_.setPlaying(true);
        break;
    case Op::Stop:
        host_.setPlaying(false);
        break;
    default:
        break; // waits and `end` are handled by resume()
    }
}

void ScriptRunner::runReactions(const std::vector<std::shared_ptr<Command>>* list) {
    if (!list) {
        return;
    }
    // A copy: a reaction may register further reactions for the same name.
    const std::vector<std::shared_ptr<Command>> reactions = *list;
    for (const auto& r : reactions) {
        execute(*r);
    }
}

// Frames are counted before the script resumes, so a wait of 2 goes to 1 on the first tick and
// ends on the second. Ticks outside a frame wait are not counted.
void ScriptRunner::frameTick() {
    if (waiting_ && script_.commands[pc_].op == Op::WaitFrames) {
        --framesLeft_;
    }
    if (started_) {
        resume();
    }
}

// The value is stored first, so that reactions can expand it and a wait for the name is found
// satisfied when resume() checks.
void ScriptRunner::setVariable(const std::string& name, const std::string& value) {
    storeVariable(name, value);
    auto it = onSet_.find(name);
    runReactions(it == onSet_.end() ? nullptr : &it->second);
    if (started_) {
        resume();
    }
}

std::optional<std::string> ScriptRunner::getVariable(const std::string& name) const {
    auto it = variables_.find(name);
    if (it == variables_.end()) {
        return std::nullopt;
    }
    return it->second;
}

// The answer is fixed before the reactions run, so they cannot change it. An undefined function
// returns nothing and is neither logged nor counted, so it does not end a wait for that name.
std::optional<std::string> ScriptRunner::callFunction(const std::string& name,
                                                      const std::vector<std::string>& args) {
    auto fn = functions_.find(name);
    if (fn == functions_.end()) {
        return std::nullopt;
    }
    // The previous arguments are set aside because a reaction may lead to a nested call, which
    // must not lose the outer call's arguments.
    std::vector<std::string> saved = std::exchange(currentArgs_, args);
    const std::string answer = expand(fn->second);
    host_.log(JsonLine()
                  .field("ev", "function")
                  .field("name", name)
                  .field("args", args)
                  .field("answer", answer)
                  .str());
    // Counted before resume() below, so that a script waiting for this name can go on during this
    // very call.
    ++callCounts_[name];
    auto it = onCall_.find(name);
    runReactions(it == onCall_.end() ? nullptr : &it->second);
    // Reactions still see this call's arguments; they are put back before resume(), whose commands
    // belong to the script and not to the call.
    currentArgs_ = std::move(saved);
    if (started_) {
        resume();
    }
    return answer;
}

} // namespace vz::player
