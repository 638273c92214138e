/*
 * Turns a script text into commands, one for each line, and runs them against a host. parseScript
 * collects commands and errors, with parseLine calling itself for the command inside a reaction or
 * a repeat. ScriptRunner steps through the list in resume(), which goes on until a wait holds it,
 * the list ends or halted_ is set. Frame ticks, variables set from outside and function calls
 * first change the state and run their reactions, then call resume() to test the current wait
 * again. Before the first direct resume() such events are recorded, but no command of the list
 * runs.
 */
#include "player/script/player_script.h"

#include "player/script/json_line.h"

#include <cctype>
#include <utility>

namespace vz::player {

namespace {

// Longest wait a script may ask for (a day): keeps clock arithmetic far from overflow.
constexpr int64_t kMaxWaitMs = 24LL * 60 * 60 * 1000;
// Limits both the frames a script can wait for and the frame number it can go to.
constexpr int64_t kMaxFrames = 1000000;
// Bounds the work one line can cause (a repeat cannot nest, nor be a reaction).
constexpr int64_t kMaxRepeat = 10000;

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) {
        s.remove_prefix(1);
    }
    return s;
}

std::string_view trimRight(std::string_view s) {
    // The carriage return is dropped here so that lines ending in CR LF read like those ending in
    // LF.
    while (!s.empty() && (isSpace(s.back()) || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// Takes the first blank-separated word off `rest`.
std::string_view takeWord(std::string_view& rest) {
    rest = trimLeft(rest);
    size_t end = 0;
    while (end < rest.size() && !isSpace(rest[end])) {
        ++end;
    }
    std::string_view word = rest.substr(0, end);
    // The blanks behind the word go too, so an empty rest tells callers that nothing else is on
    // the line.
    rest = trimLeft(rest.substr(end));
    return word;
}

std::optional<int64_t> parseInteger(std::string_view s, int64_t min, int64_t max) {
    // Twelve characters hold at most 999999999999, so the sum below cannot overflow before the
    // range is tested.
    if (s.empty() || s.size() > 12) {
        return std::nullopt;
    }
    bool negative = false;
    if (s.front() == '-') {
        negative = true;
        s.remove_prefix(1);
        if (s.empty()) {
            return std::nullopt;
        }
    }
    int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (negative) {
        value = -value;
    }
    if (value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

// Tells numbers from bare words by form alone: "-1.5", ".5" and "5." are numbers, while "-", ".",
// "+1" and "1e5" stay strings. The text is never converted, so its digits are sent as written.
bool isNumberText(std::string_view s) {
    if (!s.empty() && s.front() == '-') {
        s.remove_prefix(1);
    }
    if (s.empty()) {
        return false;
    }
    bool digits = false;
    bool point = false;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits;
}

// Reads the value list of invoke/pelk: "quoted strings" (with \" \\ \n \t escapes), numbers,
// true/false/null, and bare words (strings).
bool parseValues(std::string_view rest, std::vector<InvokeValue>& out, std::string& error) {
    rest = trimLeft(rest);
    while (!rest.empty()) {
        InvokeValue v;
        if (rest.front() == '"') {
            size_t i = 1;
            bool closed = false;
            for (; i < rest.size(); ++i) {
                const char c = rest[i];
                // An escaped character other than n or t stands for itself, which covers the quote
                // and the backslash. A backslash at the very end of the line has nothing to escape
                // and is kept, and the value then fails as unterminated.
                if (c == '\\' && i + 1 < rest.size()) {
                    const char n = rest[++i];
                    v.text += n == 'n' ? '\n' : n == 't' ? '\t' : n;
                } else if (c == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    v.text += c;
                }
            }
            if (!closed) {
                error = "unterminated quoted value";
                return false;
            }
            // Refuses "a"b, which could be meant as one value or as two.
            if (i < rest.size() && !isSpace(rest[i])) {
                error = "a quoted value must be followed by a blank";
                return false;
            }
            rest = trimLeft(rest.substr(i));
        } else {
            // The rest is trimmed and not empty here, so the word has at least one character and
            // the loop moves on.
            const std::string_view word = takeWord(rest);
            if (word == "true") {
                v.kind = InvokeValue::Kind::True;
            } else if (word == "false") {
                v.kind = InvokeValue::Kind::False;
            } else if (word == "null") {
                v.kind = InvokeValue::Kind::Null;
            } else if (isNumberText(word)) {
                v.kind = InvokeValue::Kind::Number;
                v.text = std::string(word);
            } else {
                // The kind stays String, the default. This also holds for a bare ${n}, even if it
                // later expands to digits.
                v.text = std::string(word);
            }
        }
        out.push_back(std::move(v));
    }
    return true;
}

// "[>VAR]" before a call's text.
std::string takeTarget(std::string_view& rest) {
    rest = trimLeft(rest);
    if (!rest.empty() && rest.front() == '>') {
        // A lone ">" gives an empty name, which doCall treats like no target.
        std::string_view word = takeWord(rest);
        return std::string(word.substr(1));
    }
    return {};
}

// These commands are run by beginWait and waitSatisfied, not by execute(), and the parser uses
// this test to keep them out of reactions and repeats. A new kind of wait has to be listed here.
bool isWait(Op op) {
    return op == Op::WaitMs || op == Op::WaitFrames || op == Op::WaitVar || op == Op::WaitCall;
}

// Optional "timeout MS" after a wait's subject.
bool parseTimeout(std::string_view rest, Command& c, std::string& error) {
    // Without the option timeoutMs stays empty and the wait has no time limit. A timeout of 0 is
    // accepted and is over at the first check, unless the condition already holds.
    if (rest.empty()) {
        return true;
    }
    if (takeWord(rest) != "timeout") {
        error = "expected 'timeout MS'";
        return false;
    }
    auto ms = parseInteger(takeWord(rest), 0, kMaxWaitMs);
    if (!ms || !rest.empty()) {
        error = "bad timeout";
        return false;
    }
    c.timeoutMs = ms;
    return true;
}

// Declared ahead because parseReaction and parseLine call each other.
bool parseLine(std::string_view line, Command& c, std::string& error);

bool parseReaction(std::string_view rest, Command& c, std::string& error) {
    const std::string_view kind = takeWord(rest);
    // The two words must be taken in this order; what is left in rest is the command to run.
    const std::string_view name = takeWord(rest);
    if ((kind != "set" && kind != "call") || name.empty() || rest.empty()) {
        error = "expected 'on set NAME COMMAND' or 'on call NAME COMMAND'";
        return false;
    }
    c.op = kind == "set" ? Op::OnSet : Op::OnCall;
    c.name = std::string(name);
    auto reaction = std::make_shared<Command>();
    // The inner command gets the line of the outer one, so that its log entries point into the
    // script.
    reaction->line = c.line;
    if (!parseLine(rest, *reaction, error)) {
        return false;
    }
    // A reaction runs inside an event through execute(), which has no case for a wait or an end
    // and would pass over them in silence.
    if (isWait(reaction->op) || reaction->op == Op::OnSet || reaction->op == Op::OnCall ||
        reaction->op == Op::End || reaction->op == Op::Repeat) {
        error = "a reaction cannot wait, register a reaction, repeat or end the script";
        return false;
    }
    c.reaction = std::move(reaction);
    return true;
}

// Fills c from one trimmed line. After a failure c may be half filled and has to be dropped, as
// parseScript does. Texts are stored with their ${...} parts, which are expanded when the command
// runs.
bool parseLine(std::string_view line, Command& c, std::string& error) {
    std::string_view rest = line;
    const std::string_view word = takeWord(rest);
    if (word == "trace") {
        c.op = Op::Trace;
        c.text = std::string(rest);
    } else if (word == "set" || word == "expect" || word == "function") {
        c.op = word == "set" ? Op::Set : word == "expect" ? Op::Expect : Op::Function;
        c.name = std::string(takeWord(rest));
        // May be empty: "set a" stores an empty value and "expect a" expects one.
        c.text = std::string(rest);
        if (c.name.empty()) {
            error = "missing name";
            return false;
        }
    } else if (word == "unset") {
        c.op = Op::Unset;
        c.name = std::string(takeWord(rest));
        if (c.name.empty() || !rest.empty()) {
            error = "expected 'unset NAME'";
            return false;
        }
    } else if (word == "call") {
        c.op = Op::Call;
        c.target = takeTarget(rest);
        // The whole remainder is the request, blanks included, and it is kept in the name field.
        c.name = std::string(rest);
        if (c.name.empty()) {
            error = "missing request text";
            return false;
        }
    } else if (word == "invoke" || word == "pelk") {
        c.op = word == "invoke" ? Op::Invoke : Op::Pelk;
        c.target = takeTarget(rest);
        c.name = std::string(takeWord(rest));
        if (c.name.empty()) {
            error = "missing function name";
            return false;
        }
        if (!parseValues(rest, c.values, error)) {
            return false;
        }
        if (c.op == Op::Pelk) {
            // execute() takes the first value without a test, so an empty list has to stop here.
            if (c.values.empty()) {
                error = "expected 'pelk NAME FORMID ARG...'";
                return false;
            }
            // The form id always travels as a string, whatever it looks like.
            c.values.front().kind = InvokeValue::Kind::String;
        }
    } else if (word == "quit") {
        c.op = Op::Quit;
        c.number = 0;
        if (!rest.empty()) {
            // Accepts the range of a signed 32-bit integer.
            auto code = parseInteger(takeWord(rest), -2147483647LL - 1, 2147483647LL);
            if (!code || !rest.empty()) {
                error = "expected 'quit [CODE]'";
                return false;
            }
            c.number = *code;
        }
    } else if (word == "fscommand") {
        c.op = Op::FsCommand;
        c.name = std::string(takeWord(rest));
        c.text = std::string(rest);
        if (c.name.empty()) {
            error = "missing command";
            return false;
        }
    } else if (word == "wait") {
        const std::string_view what = takeWord(rest);
        if (what == "frames") {
            c.op = Op::WaitFrames;
            auto n = parseInteger(takeWord(rest), 1, kMaxFrames);
            if (!n || !rest.empty()) {
                error = "expected 'wait frames N'";
                return false;
            }
            c.number = *n;
        } else if (what == "var" || what == "called") {
            c.op = what == "var" ? Op::WaitVar : Op::WaitCall;
            c.name = std::string(takeWord(rest));
            if (c.name.empty()) {
                error = "missing name";
                return false;
            }
            if (!parseTimeout(rest, c, error)) {
                return false;
            }
        } else {
            // The word itself is the number here, as in "wait 500". An unknown word, or none at
            // all, fails to parse and gets the message that lists the forms.
            c.op = Op::WaitMs;
            auto ms = parseInteger(what, 0, kMaxWaitMs);
            if (!ms || !rest.empty()) {
                error = "expected 'wait MS', 'wait frames N', 'wait var NAME' or 'wait called NAME'";
                return false;
            }
            c.number = *ms;
        }
    } else if (word == "on") {
        return parseReaction(rest, c, error);
    } else if (word == "repeat") {
        c.op = Op::Repeat;
        auto n = parseInteger(takeWord(rest), 1, kMaxRepeat);
        if (!n || rest.empty()) {
            error = "expected 'repeat N COMMAND' with N from 1 to 10000";
            return false;
        }
        c.number = *n;
        // Kept in the same field as a reaction; the op tells the two uses apart.
        auto body = std::make_shared<Command>();
        body->line = c.line;
        if (!parseLine(rest, *body, error)) {
            return false;
        }
        // execute() would pass over a wait or an end, and a repeat within a repeat would multiply
        // the work beyond kMaxRepeat.
        if (isWait(body->op) || body->op == Op::OnSet || body->op == Op::OnCall || body->op == Op::End ||
            body->op == Op::Repeat) {
            error = "a repeated command cannot wait, register a reaction, repeat or end the script";
            return false;
        }
        c.reaction = std::move(body);
    } else if (word == "goto") {
        c.op = Op::Goto;
        const std::string_view target = takeWord(rest);
        if (target.empty() || !rest.empty()) {
            error = "expected 'goto FRAME' or 'goto LABEL'";
            return false;
        }
        // A whole number from 1 to kMaxFrames is a frame and anything else is a label, so "goto 0"
        // looks for the label "0". The empty name later tells execute() that a frame was given.
        if (auto n = parseInteger(target, 1, kMaxFrames)) {
            c.number = *n;
        } else {
            c.name = std::string(target);
        }
    } else if (word == "play" || word == "stop" || word == "end") {
        c.op = word == "play" ? Op::Play : word == "stop" ? Op::Stop : Op::End;
        if (!rest.empty()) {
            error = "unexpected text after the command";
            return false;
        }
    } else {
        error = "unknown command '" + std::string(word) + "'";
        return false;
    }
    return true;
}

} // namespace

Script parseScript(std::string_view text) {
    Script script;
    // A UTF-8 byte order mark would otherwise become part of the first command word.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    int lineNo = 0;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // After the last line the view becomes empty, which ends the loop even if that line has no
        // newline.
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        // Counted before blank and comment lines are skipped, so the numbers match the text as an
        // editor shows it.
        ++lineNo;
        line = trimRight(trimLeft(line));
        if (line.empty() || line.front() == '#') {
            continue;
        }
        Command c;
        c.line = lineNo;
        std::string error;
        if (parseLine(line, c, error)) {
            script.commands.push_back(std::move(c));
        } else {
            // A bad line does not stop the parse. The others still run, and resume() logs the
            // errors when it starts.
            script.errors.push_back({lineNo, std::move(error)});
        }
    }
    return script;
}

ScriptRunner::ScriptRunner(Script script, ScriptHost& host) : script_(std::move(script)), host_(host) {}

// Makes one pass and does not expand what it inserts. With a set to 1, "x${a}$${a}" gives
// "x1${a}", because the doubled dollar stands for a literal one. An unknown name gives nothing.
std::string ScriptRunner::expand(std::string_view text) const {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '$') {
            out += text[i];
            continue;
        }
        if (text.substr(i, 3) == "$${") {
            out += "${";
            // Together with the loop's increment this passes three characters; the name and its
            // brace then follow as plain text.
            i += 2;
            continue;
        }
        if (text.substr(i, 2) != "${") {
            out += '$';
            continue;
        }
        const size_t close = text.find('}', i + 2);
        if (close == std::string_view::npos) {
            // Without a closing brace the rest is copied as it stands.
            out += text.substr(i);
            break;
        }
        const std::string name(text.substr(i + 2, close - i - 2));
        if (name == "_argc") {
            out += std::to_string(currentArgs_.size());
        } else if (name.rfind("_arg", 0) == 0 && name.size() > 4) {
            auto n = parseInteger(std::string_view(name).substr(4), 1, 1000000);
            // Arguments count from 1, so ${_arg1} is element 0; a number above the count gives
            // nothing.
            if (n && static_cast<size_t>(*n) <= currentArgs_.size()) {
                out += currentArgs_[static_cast<size_t>(*n) - 1];
            }
        } else if (auto it = variables_.find(name); it != variables_.end()) {
            out += it->second;
        }
        i = close;
    }
    return out;
}

// Stores the value and no more. The script's own "set" and the answers of calls come through here
// and so start no reaction; setVariable adds that for values from outside.
void ScriptRunner::storeVariable(const std::string& name, const std::string& value) {
    variables_[name] = value;
}

// The host may come back into the runner during the call, so entries logged by such a visit stand
// before this one. The answer goes to _answer as well as to a named target.
std::string ScriptRunner::doCall(const std::string& request, const std::string& target) {
    const std::string answer = host_.externalCall(request);
    host_.log(JsonLine().field("ev", "call").field("request", request).field("answer", answer).str());
    storeVariable("_answer", answer);
    if (!target.empty()) {
        storeVariable(target, answer);
    }
    return answer;
}

void ScriptRunner::beginWait(const Command& c) {
    waiting_ = true;
    // Cleared for each wait, or the deadline of an earlier one would end this one too.
    waitDeadline_.reset();
    const uint64_t now = host_.nowMs();
    switch (c.op) {
    case Op::WaitMs:
        // A fixed point in time, so checking again does not prolong the wait: 500 ms begun at 1000
        // end at 1500.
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

// More than a test: it uses up a call or logs a timeout when it returns true. Call it once for
// each check, only while pc_ stands on the wait, and move on after a true.
bool ScriptRunner::waitSatisfied() {
    const Command& c = script_.commands[pc_];
    const uint64_t now = host_.nowMs();
    switch (c.op) {
    case Op::WaitMs:
        return now >= waitUntil_;
    case Op::WaitFrames:
        return framesLeft_ <= 0;
    case Op::WaitVar:
        // Existence is enough, even with an empty value or one stored before the wait began.
        if (variables_.count(c.name)) {
            return true;
        }
        break;
    case Op::WaitCall: {
        // Calls are counted in one map and used up in the other, so one made before the wait is
        // not lost. After two calls, two waits for that name pass at once and a third holds until
        // the next call.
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
    // Tested last, so a condition that is met just at the deadline counts as met and no timeout is
    // logged.
    if (waitDeadline_ && now >= *waitDeadline_) {
        host_.log(JsonLine()
                      .field("ev", "timeout")
                      .field("line", c.line)
                      .field("wait", c.op == Op::WaitVar ? "var" : "called")
                      .field("name", c.name)
                      .str());
        // After a timeout the script goes on with the next command.
        return true;
    }
    return false;
}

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
    // Running a command can lead the host back into the runner, whose event methods end in
    // resume(). A second loop would run the same command again, because pc_ moves on only after
    // execute() returns.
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
            // While waiting, pc_ stays on the wait command, which waitSatisfied and wakeTime read;
            // only now is it passed.
            ++pc_;
        }
        if (pc_ >= script_.commands.size()) {
            // Each later event comes through here again, so the flag keeps the entry to one.
            if (!endLogged_) {
                endLogged_ = true;
                host_.log(JsonLine().field("ev", "script-end").str());
            }
            break;
        }
        const Command& c = script_.commands[pc_];
        if (isWait(c.op)) {
            beginWait(c);
            // Goes round again rather than leaving, so a wait that is already met, such as "wait
            // 0", passes without another event.
            continue;
        }
        if (c.op == Op::End) {
            // Jumps past the last command, and the next turn logs the end as usual.
            pc_ = script_.commands.size();
            continue;
        }
        execute(c);
        ++pc_;
    }
    running_ = false;
}

// Gives the time at which resume() should be called even if no event comes. The result is empty
// when only a frame, a variable or a call can end the wait.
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

// Runs one command and leaves pc_ alone, so that reactions and repeats can use it as well as the
// main loop. A failed expectation or a missing frame is logged and does not stop the script.
void ScriptRunner::execute(const Command& c) {
    switch (c.op) {
    case Op::Trace:
        host_.log(JsonLine().field("ev", "trace").field("text", expand(c.text)).str());
        break;
    case Op::Set:
        storeVariable(c.name, expand(c.text));
        break;
    case Op::Unset:
        variables_.erase(c.name);
        break;
    case Op::Call:
        doCall(expand(c.name), c.target);
        break;
    case Op::Invoke:
    case Op::Pelk: {
        // A copy, because the command may run again in a reaction or a repeat and must keep its
        // ${...} parts.
        std::vector<InvokeValue> values = c.values;
        for (InvokeValue& v : values) {
            // Expanded before the request is built, so inserted values are escaped with the rest.
            v.text = expand(v.text);
        }
        if (c.op == Op::Invoke) {
            doCall(buildInvokeRequest(expand(c.name), values), c.target);
        } else {
            // The request carries two strings: the form id, and the remaining values joined into
            // one text. "pelk f 7 a 5" sends "7" and then the marker followed by "a",5.
            InvokeValue formId = values.front();
            if (formId.text.empty()) {
                formId.text = "000000";
            }
            InvokeValue params;
            params.text = buildDirectRouteParams(std::vector<InvokeValue>(values.begin() + 1, values.end()));
            doCall(buildInvokeRequest(expand(c.name), {formId, params}), c.target);
        }
        break;
    }
    // Sends the code in the same two-string form as pelk, with the form id from the variable
    // _formid. Nothing here ends the loop, so the commands after it run unless halted_ gets set.
    case Op::Quit: {
        host_.log(JsonLine().field("ev", "quit").field("code", c.number).str());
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
        auto it = variables_.find(c.name);
        JsonLine line;
        line.field("ev", "expect").field("line", c.line).field("name", c.name).field("expected", expected);
        if (it == variables_.end()) {
            // A missing variable fails even against an empty expectation. raw() is used so that
            // null stands without quotes, apart from the string "null".
            line.raw("actual", "null").field("ok", false);
        } else {
            line.field("actual", it->second).field("ok", it->second == expected);
        }
        host_.log(line.str());
        break;
    }
    case Op::Function:
        // Stored unexpanded, because the arguments are known only when the function is called. A
        // second definition replaces the first, whereas the reactions below add up.
        functions_[c.name] = c.text;
        break;
    case Op::OnSet:
        onSet_[c.name].push_back(c.reaction);
        break;
    case Op::OnCall:
        onCall_[c.name].push_back(c.reaction);
        break;
    case Op::Goto: {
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
        // halted_ is read before each turn, so a halt during the body ends the repeat early.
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
    // Reactions added meanwhile run from the next event on, and the shared pointers keep these
    // commands alive.
    for (const auto& r : reactions) {
        execute(*r);
    }
}

void ScriptRunner::frameTick() {
    // Counts before resume() checks, so "wait frames 1" ends at the next tick. Ticks before the
    // wait began do not count.
    if (waiting_ && script_.commands[pc_].op == Op::WaitFrames) {
        --framesLeft_;
    }
    if (started_) {
        resume();
    }
}

// The order matters: reactions see the new value because it is stored first, and a script waiting
// for this variable goes on only after they have run.
void ScriptRunner::setVariable(const std::string& name, const std::string& value) {
    storeVariable(name, value);
    auto it = onSet_.find(name);
    runReactions(it == onSet_.end() ? nullptr : &it->second);
    if (started_) {
        resume();
    }
}

// An empty result means not set, which differs from a variable with an empty value.
std::optional<std::string> ScriptRunner::getVariable(const std::string& name) const {
    auto it = variables_.find(name);
    if (it == variables_.end()) {
        return std::nullopt;
    }
    return it->second;
}

// Answers from the stored text, then lets reactions and the script follow. A name without a
// definition gives nullopt and is neither logged nor counted, so a wait for it does not end.
std::optional<std::string> ScriptRunner::callFunction(const std::string& name,
                                                      const std::vector<std::string>& args) {
    auto fn = functions_.find(name);
    if (fn == functions_.end()) {
        return std::nullopt;
    }
    // The old arguments are kept because a reaction can lead to another call while this one is
    // still running.
    std::vector<std::string> saved = std::exchange(currentArgs_, args);
    // Worked out before the reactions, so variables they set do not change this answer.
    const std::string answer = expand(fn->second);
    host_.log(JsonLine()
                  .field("ev", "function")
                  .field("name", name)
                  .field("args", args)
                  .field("answer", answer)
                  .str());
    // Has to come before resume(), where a wait for this name compares the count.
    ++callCounts_[name];
    auto it = onCall_.find(name);
    runReactions(it == onCall_.end() ? nullptr : &it->second);
    // Put back before resume(), so the commands of the script do not see the arguments of this
    // call.
    currentArgs_ = std::move(saved);
    if (started_) {
        resume();
    }
    return answer;
}

} // namespace vz::player
