/*
 * Talks to the engine process over a connection that carries one JSON object per line. Requests
 * get a running id, and send waits for the reply with that id; while it waits it also runs the
 * events the engine sends, since the engine may need an answer to one before it can reply.
 * takeArrivals is the single entry for incoming lines and sorts them into replies_ and
 * pendingEvents_, which send and onArrivals then empty. Because host code runs inside these loops,
 * calls can nest and the client can be closed in the middle of a wait, so the loops test closed_,
 * lost_ and held_ again on each round.
 */
#include "player/engine/engine_client.h"

#include "player/control/wide_text.h"
#include "player/engine/base64.h"
#include "player/engine/engine_connection.h"
#include "player/engine/engine_launcher.h"

#include <algorithm>

namespace vz::player {

namespace {

constexpr const char* kDefaultAddress = "127.0.0.1:47600";

std::string environmentText(const char* name) {
    char buffer[512];
    const DWORD n = ::GetEnvironmentVariableA(name, buffer, sizeof buffer);
    // An unset, empty or overlong value gives an empty string; for the address, open then uses the
    // default.
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

} // namespace

EngineClient::EngineClient(EngineEvents& events, HWND window, UINT message)
    : events_(events), window_(window), message_(message) {}

EngineClient::~EngineClient() {
    close();
}

// Connects to a running engine or starts one, then exchanges the greeting; ok is set only after
// the engine accepts it. The client must already be owned by a shared_ptr, because send calls
// shared_from_this.
EngineClient::OpenResult EngineClient::open(int width, int height) {
    OpenResult result;
    std::string address = environmentText("VZ_PLAYER_ENGINE_ADDRESS");
    if (address.empty()) {
        address = kDefaultAddress;
    }
    std::string host;
    uint16_t port = 0;
    if (!parseEngineAddress(address, host, port)) {
        result.error = "bad engine address \"" + address + "\"";
        return result;
    }
    std::string error;
    connection_ = EngineConnection::open(host, port, window_, message_, error);
    if (!connection_) {
        // Nothing listens: start the engine and wait (bounded) until it does.
        const std::wstring command = engineCommand();
        // Stored before the start is tried, so the caller can see the command even when starting
        // fails.
        result.command = toUtf8(command);
        if (!startEngineProcess(command, error)) {
            result.error = "no engine at " + address + " and none started: " + error;
            return result;
        }
        result.started = true;
        const ULONGLONG deadline = ::GetTickCount64() + kStartTimeoutMs;
        // The new process needs time before it listens, so the connection is tried again every 100
        // ms until the deadline.
        while (!connection_ && ::GetTickCount64() < deadline) {
            ::Sleep(100);
            connection_ = EngineConnection::open(host, port, window_, message_, error);
        }
        if (!connection_) {
            result.error = "the engine started but did not listen at " + address + " within " +
                           std::to_string(kStartTimeoutMs / 1000) + " s";
            return result;
        }
    }
    Request hello = request("hello");
    hello.line.field("version", 2).field("width", width).field("height", height);
    EngineReply reply = send(hello);
    if (!reply.ok) {
        result.error = "the engine refused the greeting: " + reply.error;
        close();
        return result;
    }
    result.ok = true;
    result.engine = reply.fields.text("engine");
    return result;
}

// The id is written into the line and also kept in the request, which is how send recognises the
// reply.
EngineClient::Request EngineClient::request(std::string_view op) {
    Request r;
    r.id = nextId_++;
    r.line.field("id", r.id).field("op", op);
    return r;
}

// Blocks until the reply, the timeout, a close or the loss of the connection. Each of these ends
// comes back as an EngineReply, the failures with an error text. Host callbacks can run during the
// wait, so callers must expect their own state to have changed on return.
EngineReply EngineClient::send(Request& request, DWORD timeoutMs) {
    EngineReply reply;
    if (!alive()) {
        reply.error = closed_ ? "the player was closed" : "the engine connection is lost";
        return reply;
    }
    // The owner may drop its reference inside an event run below.
    const std::shared_ptr<EngineClient> self = shared_from_this();
    if (!connection_->sendLine(request.line.str())) {
        noteLost("the engine connection broke while sending");
        reply.error = "the engine connection broke";
        return reply;
    }
    // Must happen before takeArrivals runs, which drops a reply whose id is not in this set.
    waiting_.insert(request.id);
    ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        takeArrivals();
        // The list can hold replies for other calls: an event handler may start a nested send,
        // which then receives the outer call's reply and leaves it here for the outer loop.
        const auto found = std::find_if(replies_.begin(), replies_.end(),
                                        [&](const auto& entry) { return entry.first == request.id; });
        if (found != replies_.end()) {
            reply = std::move(found->second);
            replies_.erase(found);
            waiting_.erase(request.id);
            return reply;
        }
        // While held_ is set, events stay queued but replies are still taken, so the request can
        // finish without running host code.
        if (!pendingEvents_.empty() && !held_) {
            // One event, then look for the reply again: an event may have been the reason for it.
            JsonObject event = std::move(pendingEvents_.front());
            pendingEvents_.pop_front();
            const std::string name = event.text("ev");
            runEvent(event);
            if (name == "flashCall" || name == "fetch") {
                // The time the host spent on it (a message box it showed) is not the engine's.
                deadline = ::GetTickCount64() + timeoutMs;
            }
            continue;
        }
        // Tested after the replies, so an answer that arrived just before the connection ended is
        // still delivered.
        if (closed_ || lost_) {
            waiting_.erase(request.id);
            reply.error = closed_ ? "the player was closed" : "the engine connection is lost";
            return reply;
        }
        // The wait below lasts at most one second at a time, so a change of state is noticed even
        // when no line arrives.
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) {
            waiting_.erase(request.id);
            reply.error = "no answer from the engine within " + std::to_string(timeoutMs / 1000) + " s";
            return reply;
        }
        ::WaitForSingleObject(connection_->arrivals(),
                              static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 1000)));
    }
}

// True means only that the line was sent. The id is not put into waiting_, so takeArrivals
// discards any reply to it.
bool EngineClient::post(Request& request) {
    if (!alive()) {
        return false;
    }
    if (!connection_->sendLine(request.line.str())) {
        noteLost("the engine connection broke while sending");
        return false;
    }
    return true;
}

// Only sorts the lines and runs none of the queued events, so both send and runEvents can call it
// between events. It may still report a lost connection to the owner through noteLost.
void EngineClient::takeArrivals() {
    if (!connection_ || closed_) {
        return;
    }
    std::deque<std::string> lines;
    bool ended = false;
    connection_->takeLines(lines, ended);
    for (const std::string& line : lines) {
        auto object = parseJsonObject(line);
        if (!object) {
            continue; // not a message: ignored
        }
        if (object->has("re")) {
            const int64_t id = object->integer("re", -1);
            if (waiting_.count(id) == 0) {
                continue; // the answer to a request whose wait already ended
            }
            EngineReply reply;
            reply.ok = object->flag("ok");
            reply.error = reply.ok ? std::string() : object->text("error", "the engine refused the request");
            reply.fields = std::move(*object);
            replies_.emplace_back(id, std::move(reply));
        } else if (object->isString("ev")) {
            pendingEvents_.push_back(std::move(*object));
        }
    }
    // Handled after the lines, so the engine's last messages are queued before the loss is
    // reported.
    if (ended && !lost_) {
        noteLost("the engine closed the connection");
    }
}

void EngineClient::onArrivals() {
    if (closed_) {
        return;
    }
    // Keeps the client alive until the loop is done, even if an event makes the owner let go of
    // it.
    const std::shared_ptr<EngineClient> self = shared_from_this();
    takeArrivals();
    runEvents();
}

void EngineClient::runEvents() {
    // The conditions are read again after each event, since its handler may have closed or held
    // the client. Lines that arrived meanwhile join the same queue and are handled in the same
    // pass.
    while (!pendingEvents_.empty() && !closed_ && !held_) {
        JsonObject event = std::move(pendingEvents_.front());
        pendingEvents_.pop_front();
        runEvent(event);
        takeArrivals();
    }
}

void EngineClient::runEvent(const JsonObject& event) {
    if (closed_) {
        return;
    }
    const std::string name = event.text("ev");
    if (name == "flashCall") {
        const int64_t call = event.integer("call", -1);
        // The host runs the call synchronously. Its answer travels as a new request with its own
        // id, while the "call" field tells the engine which call it belongs to.
        const std::string answer = events_.engineFlashCall(event.text("xml"));
        Request ret = request("return");
        ret.line.field("call", call).field("xml", answer);
        send(ret);
    } else if (name == "fscommand") {
        events_.engineFsCommand(event.text("command"), event.text("args"));
    } else if (name == "fetch") {
        const int64_t fetch = event.integer("fetch", -1);
        const std::string url = event.text("url");
        EngineEvents::Fetched fetched = events_.engineFetch(url);
        Request answer = request("fetched");
        std::string bytes;
        appendBase64(bytes, fetched.bytes.data(), fetched.bytes.size());
        // The engine's fetch number links the answer to its question. When the host reports no
        // final address, the requested one is sent back.
        answer.line.field("fetch", fetch)
            .field("status", fetched.status)
            .field("bytes", bytes)
            .field("url", fetched.url.empty() ? url : fetched.url);
        send(answer, kLoadTimeoutMs);
    } else if (name == "frame") {
        events_.engineFrame(event);
    } else if (name == "log") {
        events_.engineLog(event.text("text"));
    } else if (name == "failed") {
        // The player died; the connection stays for the next movie.
        events_.engineFailed(event.text("error", "the engine's player failed"));
    }
}

// Several paths can notice the same loss; the flag makes sure that the owner hears of it once, and
// not at all after a close. lost_ is set before the callback so that code called from there
// already sees it.
void EngineClient::noteLost(const std::string& why) {
    lost_ = true;
    if (!failureReported_ && !closed_) {
        failureReported_ = true;
        events_.engineFailed(why);
    }
}

void EngineClient::close() {
    if (closed_) {
        return;
    }
    // Set before anything else, so a repeated close returns at once and a send still waiting
    // further up the stack ends with "the player was closed".
    closed_ = true;
    if (connection_) {
        if (!lost_) {
            // The goodbye is sent without waiting for a reply, and is left out when the connection
            // is already lost.
            Request bye = request("close");
            connection_->sendLine(bye.line.str());
        }
        connection_->shutdown();
    }
    pendingEvents_.clear();
}

} // namespace vz::player
