// Parsing a test-movie script: one command a line, bad lines reported and left out.
#include "player/script/player_script.h"

#include "player/script/script_words.h"

#include <utility>

namespace vz::player {

namespace {

// Longest wait a script may ask for (a day): keeps clock arithmetic far from overflow.
constexpr int64_t kMaxWaitMs = 24LL * 60 * 60 * 1000;
// The upper bound for both 'wait frames N' and a numeric 'goto' target.
constexpr int64_t kMaxFrames = 1000000;
// Bounds the work one line can cause (a repeat cannot nest, nor be a reaction).
constexpr int64_t kMaxRepeat = 10000;

// Only a blank or a tab separates words. A '\r' is not a separator; trimRight drops it at the end
// of a line.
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
    // Lines are split at '\n' alone, so a CRLF script leaves a '\r' at the end of each. Without
    // this test "stop\r" would be an unknown command.
    while (!s.empty() && (isSpace(s.back()) || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// Takes the first blank-separated word off `rest`.
std::string_view takeWord(std::string_view& rest) {
    // Both ends of the gap are trimmed, so afterwards `rest` is either empty or starts with a
    // non-blank. Callers rely on this: a non-empty `rest` means real text is left over. "set a  b
    // c" gives "set" and leaves "a  b c", with inner blanks untouched. An empty word means nothing
    // was left.
    rest = trimLeft(rest);
    size_t end = 0;
    while (end < rest.size() && !isSpace(rest[end])) {
        ++end;
    }
    std::string_view word = rest.substr(0, end);
    rest = trimLeft(rest.substr(end));
    return word;
}

// Accepts an optional minus, then digits with at most one point: "-5", ".5" and "5." pass, while
// "+5", "1e3" and "-" do not and so become strings in parseValues.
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
    // At least one digit is required, which refuses "." and "-.".
    return digits;
}

// Reads the value list of invoke/pelk: "quoted strings" (with \" \\ \n \t escapes), numbers,
// true/false/null, and bare words (strings).
bool parseValues(std::string_view rest, std::vector<InvokeValue>& out, std::string& error) {
    rest = trimLeft(rest);
    while (!rest.empty()) {
        InvokeValue v;
        // The quoted branch never looks at keywords or numbers, so "true" or "5" in quotes keeps
        // the default kind, as a bare word does.
        if (rest.front() == '"') {
            size_t i = 1;
            bool closed = false;
            for (; i < rest.size(); ++i) {
                const char c = rest[i];
                // The character after a backslash is consumed here, so \" does not close the
                // value. Only n and t are translated; any other character stands for itself. A
                // backslash that ends the line has nothing to escape and is kept as text, and the
                // value is then reported as unterminated.
                if (c == '\\' && i + 1 < rest.size()) {
                    const char n = rest[++i];
                    v.text += n == 'n' ? '\n' : n == 't' ? '\t' : n;
                } else if (c == '"') {
                    closed = true;
                    // Steps past the closing quote, because the check below and the new `rest`
                    // both start at the first character after it.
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
            // Refuses "a"b instead of reading it as two values.
            if (i < rest.size() && !isSpace(rest[i])) {
                error = "a quoted value must be followed by a blank";
                return false;
            }
            rest = trimLeft(rest.substr(i));
        } else {
            const std::string_view word = takeWord(rest);
            if (word == "true") {
                v.kind = InvokeValue::Kind::True;
            } else if (word == "false") {
                v.kind = InvokeValue::Kind::False;
            } else if (word == "null") {
                v.kind = InvokeValue::Kind::Null;
            } else if (isNumberText(word)) {
                v.kind = InvokeValue::Kind::Number;
                // The number is kept as written and not converted, so 1.50 stays "1.50".
                v.text = std::string(word);
            } else {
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
        // The word holds at least the '>', so substr(1) stays in range. For ">r f 1" the target is
        // "r" and `rest` becomes "f 1".
        std::string_view word = takeWord(rest);
        return std::string(word.substr(1));
    }
    return {};
}

// Optional "timeout MS" after a wait's subject.
bool parseTimeout(std::string_view rest, Command& c, std::string& error) {
    // No timeout given: timeoutMs stays nullopt, which differs from an explicit 'timeout 0'.
    if (rest.empty()) {
        return true;
    }
    if (takeWord(rest) != "timeout") {
        error = "expected 'timeout MS'";
        return false;
    }
    auto ms = parseScriptInteger(takeWord(rest), 0, kMaxWaitMs);
    // takeWord has already moved `rest` past the number, so anything still there, as in 'timeout
    // 500 x', is refused.
    if (!ms || !rest.empty()) {
        error = "bad timeout";
        return false;
    }
    c.timeoutMs = ms;
    return true;
}

// Declared early because parseLine and parseNestedCommand call each other.
bool parseLine(std::string_view line, Command& c, std::string& error);

// The command a reaction or a repeat runs: parsed like a line of its own, but it may not wait,
// register a reaction, repeat or end the script. Null (and `error` set) otherwise.
std::shared_ptr<Command> parseNestedCommand(std::string_view text, int line, const char* what,
                                            std::string& error) {
    auto nested = std::make_shared<Command>();
    nested->line = line;
    if (!parseLine(text, *nested, error)) {
        return nullptr;
    }
    // Checked after the nested line has parsed, so its own syntax errors are reported first. The
    // rule keeps nesting one level deep. It also fits the runner, whose current wait is the
    // command at pc_, a position a nested command does not have.
    if (isWaitCommand(nested->op) || nested->op == Op::OnSet || nested->op == Op::OnCall ||
        nested->op == Op::End || nested->op == Op::Repeat) {
        error = std::string(what) + " cannot wait, register a reaction, repeat or end the script";
        return nullptr;
    }
    return nested;
}

bool parseReaction(std::string_view rest, Command& c, std::string& error) {
    const std::string_view kind = takeWord(rest);
    const std::string_view name = takeWord(rest);
    // Both words are taken before any check, since takeWord on an empty `rest` just yields an
    // empty word. 'on set x trace hi' gives "set", "x" and "trace hi".
    if ((kind != "set" && kind != "call") || name.empty() || rest.empty()) {
        error = "expected 'on set NAME COMMAND' or 'on call NAME COMMAND'";
        return false;
    }
    c.op = kind == "set" ? Op::OnSet : Op::OnCall;
    c.name = std::string(name);
    c.reaction = parseNestedCommand(rest, c.line, "a reaction", error);
    return c.reaction != nullptr;
}

// Fills `c` from one trimmed line. The caller sets c.line beforehand, because nested commands copy
// it. On false `error` is set and `c` may be half filled, so it must be dropped.
bool parseLine(std::string_view line, Command& c, std::string& error) {
    std::string_view rest = line;
    const std::string_view word = takeWord(rest);
    if (word == "trace") {
        c.op = Op::Trace;
        c.text = std::string(rest);
    } else if (word == "set" || word == "expect" || word == "function") {
        c.op = word == "set" ? Op::Set : word == "expect" ? Op::Expect : Op::Function;
        c.name = std::string(takeWord(rest));
        // The rest of the line is the value, inner blanks included. It may be empty: 'set x' is
        // accepted with an empty text.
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
        // The target has to come off first, as everything left is then the request text.
        c.target = takeTarget(rest);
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
            // Must precede the use of front() below, which is undefined on an empty vector.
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
            // The exit code is limited to the signed 32-bit range.
            auto code = parseScriptInteger(takeWord(rest), -2147483647LL - 1, 2147483647LL);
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
            auto n = parseScriptInteger(takeWord(rest), 1, kMaxFrames);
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
            c.op = Op::WaitMs;
            // Here the word after 'wait' is itself the number: 'wait 250' gives 250. Zero is
            // allowed, unlike for frames.
            auto ms = parseScriptInteger(what, 0, kMaxWaitMs);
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
        auto n = parseScriptInteger(takeWord(rest), 1, kMaxRepeat);
        if (!n || rest.empty()) {
            error = "expected 'repeat N COMMAND' with N from 1 to 10000";
            return false;
        }
        // A repeat keeps its count in `number` and the command to run in `reaction`, the field
        // that 'on' commands use too.
        c.number = *n;
        c.reaction = parseNestedCommand(rest, c.line, "a repeated command", error);
        if (!c.reaction) {
            return false;
        }
    } else if (word == "goto") {
        c.op = Op::Goto;
        const std::string_view target = takeWord(rest);
        if (target.empty() || !rest.empty()) {
            error = "expected 'goto FRAME' or 'goto LABEL'";
            return false;
        }
        // 'goto 12' sets number to 12 and leaves name empty; 'goto intro' sets name and leaves
        // number at 0. Frames start at 1, so the two forms cannot be confused.
        if (auto n = parseScriptInteger(target, 1, kMaxFrames)) {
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
    // A UTF-8 byte order mark would otherwise become part of the first word and make that line an
    // unknown command.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    int lineNo = 0;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // The npos case needs its own branch: npos + 1 wraps to 0, so substr would return the same
        // text again and the loop would never end.
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        // Counted before blank and comment lines are skipped, so reported numbers match the script
        // text, starting at 1.
        ++lineNo;
        line = trimRight(trimLeft(line));
        // A '#' starts a comment only as the first non-blank character; 'trace a # b' traces all
        // of "a # b".
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // A fresh command for each line, so nothing from a refused line leaks into the next.
        Command c;
        c.line = lineNo;
        std::string error;
        if (parseLine(line, c, error)) {
            script.commands.push_back(std::move(c));
        } else {
            script.errors.push_back({lineNo, std::move(error)});
        }
    }
    return script;
}

} // namespace vz::player
