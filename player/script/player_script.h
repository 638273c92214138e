// The test-movie script language of the stand-in player (documented in docs/player-script.md).
// A script is UTF-8 text, one command a line. It is parsed once when the movie loads and then
// run by a ScriptRunner, which the control drives with a millisecond clock and events (frames,
// SetVariable, CallFunction). No windows.h: the parser and interpreter are tested natively.
#pragma once

#include "player/script/invoke_xml.h"
#include "player/script/text_buffers.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vz::player {

enum class Op {
    Trace,      // trace TEXT
    Set,        // set NAME VALUE
    Unset,      // unset NAME
    Call,       // call [>VAR] REQUEST
    Invoke,     // invoke [>VAR] NAME VALUE...
    Pelk,       // pelk [>VAR] NAME FORMID ARG...
    Quit,       // quit [CODE]
    FsCommand,  // fscommand COMMAND [ARGS]
    WaitMs,     // wait MS
    WaitFrames, // wait frames N
    WaitVar,    // wait var NAME [timeout MS]
    WaitCall,   // wait called NAME [timeout MS]
    Expect,     // expect NAME VALUE
    Function,   // function NAME ANSWER
    OnSet,      // on set NAME COMMAND
    OnCall,     // on call NAME COMMAND
    Repeat,     // repeat N COMMAND
    Goto,       // goto FRAME|LABEL
    Play,       // play
    Stop,       // stop
    End,        // end
};

struct Command {
    Op op = Op::Trace;
    int line = 0;
    std::string name;                  // variable, function, label, request or command text
    std::string text;                  // value, answer, trace text, args text
    std::string target;                // the variable taking a call's answer ("" = none)
    std::vector<InvokeValue> values;   // invoke / pelk values (texts still hold ${...})
    int64_t number = 0;                // milliseconds, frames, frame number
    std::optional<int64_t> timeoutMs;  // waits
    std::shared_ptr<Command> reaction; // on set / on call
};

struct ScriptError {
    int line = 0;
    std::string message;
};

struct Script {
    std::vector<Command> commands;
    std::vector<ScriptError> errors; // lines that were refused (the rest still runs)
};

// Parses the whole text. Bad lines are reported in `errors` and left out; never throws on input.
Script parseScript(std::string_view text);

// What the runner needs from the control.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    // Hands an ExternalInterface request to the container and puts its answer (empty when none)
    // in `answer`, a buffer of the caller's that arrives empty. The request text stays as it is
    // until this returns, even when the container calls back into the movie meanwhile.
    virtual void externalCall(std::string_view request, std::string& answer) = 0;
    // Appends one transcript line (a JSON object without newline).
    virtual void log(const std::string& jsonLine) = 0;
    // False when lines go nowhere: the hot paths then skip building them.
    virtual bool logging() const { return true; }
    // 1-based frame number; false when the frame does not exist.
    virtual bool gotoFrame(int64_t frame) = 0;
    virtual bool gotoLabel(const std::string& label) = 0;
    virtual void setPlaying(bool playing) = 0;
    virtual void fsCommand(const std::string& command, const std::string& args) = 0;
    // A monotonic millisecond clock.
    virtual uint64_t nowMs() = 0;
};

// Runs a script; also holds the movie's variables and registered functions (a movie without a
// script still has variables). Re-entrant calls (SetVariable while a call is out) are safe:
// reactions run at once, waits are re-checked when the outer step resumes.
class ScriptRunner {
public:
    ScriptRunner(Script script, ScriptHost& host);

    // Runs commands from the current position until a wait blocks or the script ends.
    void resume();
    // When the runner wants `resume` again (nullopt: only after an event or never).
    std::optional<uint64_t> wakeTime() const;
    bool finished() const { return halted_ || (pc_ >= script_.commands.size() && !waiting_); }
    // Stops the script for good (its movie was unloaded); commands in progress finish, none follow.
    void halt() { halted_ = true; }

    // Called once per frame tick of the movie (whether or not the frame changed).
    void frameTick();

    // SetVariable / GetVariable of the movie.
    void setVariable(const std::string& name, const std::string& value);
    std::optional<std::string> getVariable(const std::string& name) const;

    // CallFunction: the registered answer, or nullopt when no such function is registered.
    std::optional<std::string> callFunction(const std::string& name, const std::vector<std::string>& args);

    // Replaces ${NAME} by the variable's value ("" when unset); "$${" stands for a literal "${".
    std::string expand(std::string_view text) const;
    // The same, appended to `out`.
    void appendExpanded(std::string& out, std::string_view text) const;

private:
    void beginWait(const Command& c);
    bool waitSatisfied();
    void execute(const Command& c);
    void runReactions(const std::vector<std::shared_ptr<Command>>* list);
    void doCall(std::string_view request, const std::string& target);
    void doInvoke(const Command& c);
    void storeVariable(const std::string& name, const std::string& value);

    Script script_;
    ScriptHost& host_;
    size_t pc_ = 0;
    bool waiting_ = false;
    bool running_ = false;
    bool started_ = false;
    bool halted_ = false;
    bool endLogged_ = false;
    // The current wait (pc_ points at it while waiting_).
    uint64_t waitUntil_ = 0;
    std::optional<uint64_t> waitDeadline_;
    int64_t framesLeft_ = 0;

    std::map<std::string, std::string> variables_;
    std::map<std::string, std::string> functions_; // name -> answer template
    std::map<std::string, std::vector<std::shared_ptr<Command>>> onSet_;
    std::map<std::string, std::vector<std::shared_ptr<Command>>> onCall_;
    std::map<std::string, int64_t> callCounts_;    // calls received per function
    std::map<std::string, int64_t> callsConsumed_; // calls already matched by `wait called`
    std::vector<std::string> currentArgs_;         // ${_arg1}... while a function answers
    // The requests, answers and pieces of the calls in progress, reused from call to call.
    TextBuffers<std::string> texts_;
};

} // namespace vz::player
