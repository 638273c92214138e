// The control's side of the engine protocol over one connection (one player in the engine).
//
// Requests are synchronous: `send` writes the request and waits (bounded) for its reply. Events
// that arrive meanwhile (the movie calling out while the host's call runs is the normal case)
// are run at once on this thread, in order, and may send requests of their own: waits nest.
// Events that arrive while nobody waits are run from the owner's window message (`onArrivals`).
// A flashCall event is answered with "return", a fetch with "fetched".
//
// The owner may close the client, or drop its reference, from inside an event: the client keeps
// itself alive while it runs and every wait ends at once once it is closed.
#pragma once

#include <windows.h>

#include "player/engine/json_reader.h"
#include "player/script/json_line.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vz::player {

class EngineConnection;

// What the engine asks of the control; every call runs on the owner's thread.
class EngineEvents {
public:
    struct Fetched {
        int status = 404;
        std::vector<uint8_t> bytes;
        std::string url;
    };
    // The movie's ExternalInterface call; returns the host's answer ("" for none).
    virtual std::string engineFlashCall(const std::string& xml) = 0;
    virtual void engineFsCommand(const std::string& command, const std::string& args) = 0;
    virtual Fetched engineFetch(const std::string& url) = 0;
    virtual void engineLog(const std::string& text) = 0;
    // The player died, or the connection is gone (that is reported once).
    virtual void engineFailed(const std::string& error) = 0;
    // A picture of the player (the "frame" event); the owner acknowledges it with frameDone.
    virtual void engineFrame(const JsonObject& frame) { (void)frame; }

protected:
    ~EngineEvents() = default;
};

struct EngineReply {
    bool ok = false;
    std::string error;
    JsonObject fields;
};

class EngineClient : public std::enable_shared_from_this<EngineClient> {
public:
    static constexpr DWORD kReplyTimeoutMs = 10000;
    static constexpr DWORD kLoadTimeoutMs = 30000;
    static constexpr DWORD kStartTimeoutMs = 30000;

    // `window` receives `message` when lines arrive; its procedure calls onArrivals.
    EngineClient(EngineEvents& events, HWND window, UINT message);
    ~EngineClient();
    EngineClient(const EngineClient&) = delete;
    EngineClient& operator=(const EngineClient&) = delete;

    struct OpenResult {
        bool ok = false;
        bool started = false; // nothing listened: the engine process was started
        std::string command;  // what was started
        std::string engine;   // the engine's name from its greeting
        std::string error;
    };
    // Connects to VZ_PLAYER_ENGINE_ADDRESS (starting the engine when nothing listens there) and
    // greets the engine with the stage size.
    OpenResult open(int width, int height);

    // A request line with its id and op; the caller adds the fields.
    struct Request {
        int64_t id = 0;
        JsonLine line;
    };
    Request request(std::string_view op);
    EngineReply send(Request& request, DWORD timeoutMs = kReplyTimeoutMs);
    // Sends a request whose reply nobody waits for (input, frame acknowledgements): the reply is
    // dropped when it comes. False when the connection is gone.
    bool post(Request& request);

    // Runs the events that arrived while nobody waited.
    void onArrivals();
    // While held, events are kept (in order) and replies still taken: the owner holds them until
    // its container has finished setting it up, so the movie's first calls find their sinks.
    void holdEvents(bool hold) { held_ = hold; }
    // Tells the engine to drop the player and ends the connection; runs no event.
    void close();
    bool alive() const { return connection_ && !closed_ && !lost_; }

private:
    void takeArrivals();
    void runEvents();
    void runEvent(const JsonObject& event);
    void noteLost(const std::string& why);

    EngineEvents& events_;
    HWND window_;
    UINT message_;
    std::unique_ptr<EngineConnection> connection_;
    int64_t nextId_ = 1;
    bool closed_ = false;
    bool lost_ = false;
    bool failureReported_ = false;
    bool held_ = false;
    std::set<int64_t> waiting_;
    std::vector<std::pair<int64_t, EngineReply>> replies_;
    std::deque<JsonObject> pendingEvents_;
};

} // namespace vz::player
