// Engine mode: with VZ_PLAYER_ENGINE=ruffle in the environment the control's movie plays in the
// engine process (one player there per control), reached over loopback TCP. The control keeps
// its properties, its events and its transcript; each operation on the movie becomes a request
// to the engine, and what the movie does (its ExternalInterface calls, fscommands, the URLs it
// loads) comes back as events. The movie's bytes and every URL it loads are fetched through the
// client site exactly as the stand-in fetches them.
#include "player/control/movie_loader.h"
#include "player/control/player_control.h"
#include "player/engine/base64.h"
#include "player/script/utf8_codes.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace vz::player {

namespace {

// The URL as a player asks its host for it. The engine names local files by file URLs
// (file:///C:/dir/a%20b.swf, also for a file next to a movie loaded from a path); a player asks
// for a file on a drive by its path (C:\dir\a b.swf), which is what the host's resource handler
// opens unchanged. Other URLs pass as they are.
std::string hostUrl(const std::string& url) {
    const std::string prefix = "file:///";
    if (url.compare(0, prefix.size(), prefix) != 0 || url.size() < prefix.size() + 2 ||
        !std::isalpha(static_cast<unsigned char>(url[prefix.size()])) || url[prefix.size() + 1] != ':') {
        return url;
    }
    std::string path;
    for (size_t i = prefix.size(); i < url.size(); ++i) {
        const char c = url[i];
        // A '%' is decoded only with two hex digits behind it; "%20" gives 2 * 16 + 0 = 32, a
        // blank, and the index skips both digits. In "50%" or "%zz" the '%' stays as a plain
        // character.
        if (c == '%' && i + 2 < url.size() && hexDigitValue(url[i + 1]) >= 0 &&
            hexDigitValue(url[i + 2]) >= 0) {
            path += static_cast<char>(hexDigitValue(url[i + 1]) * 16 + hexDigitValue(url[i + 2]));
            i += 2;
        } else {
            // Slashes are turned here, in the branch for undecoded characters, so a slash that was
            // written as %2F stays a '/'.
            path += c == '/' ? '\\' : c;
        }
    }
    return path;
}

} // namespace

bool PlayerControl::engineModeRequested() {
    wchar_t value[32];
    const DWORD n = ::GetEnvironmentVariableW(L"VZ_PLAYER_ENGINE", value, 32);
    // The call returns 0 for an unset variable and the needed size when the value does not fit, so
    // the range test makes sure that the buffer holds a complete string before it is compared.
    // Case does not matter.
    return n > 0 && n < 32 && _wcsicmp(value, L"ruffle") == 0;
}

// The movie is fetched before the engine is touched, so a URL that can't be fetched starts no
// engine process. After that the order is: engine open, view sent, events held, movie sent, state
// taken over from the reply, start posted.
bool PlayerControl::engineLoadMovie(const std::wstring& url, std::wstring& error) {
    // The failure paths leave through here, so the caller's error text and the transcript's load
    // line agree. The source is added only when the fetch got far enough to know one.
    auto refuse = [&](const std::string& why, const std::wstring& source) {
        error = toWide(why);
        JsonLine line;
        line.field("ev", "load").field("url", toUtf8(url)).field("engine", true);
        if (!source.empty()) {
            line.field("source", toUtf8(source));
        }
        log(line.field("ok", false).field("error", why).str());
        return false;
    };
    FetchResult fetched = fetchUrl(site_.get(), url, base_);
    if (!fetched.bytes) {
        return refuse(toUtf8(fetched.error), fetched.source);
    }
    // unloadMovie leaves engine_ in place, so a living engine takes the next movie without a new
    // start. One that has died is closed before its client is replaced.
    if (!engine_ || !engine_->alive()) {
        if (engine_) {
            engine_->close();
        }
        engine_ = std::make_shared<EngineClient>(static_cast<EngineEvents&>(*this), timerWindow_.get(),
                                                 kEngineArrivalMessage);
        // Before activation the rectangle may still be empty; a control with left 10 and right 10
        // asks for a width of 1, not 0. engineResize sends the real size once it is known.
        const int width = std::max<LONG>(1, pos_.right - pos_.left);
        const int height = std::max<LONG>(1, pos_.bottom - pos_.top);
        // This copy keeps the client alive through open() even if engine_ is cleared or replaced
        // in the meantime.
        const auto engine = engine_;
        const EngineClient::OpenResult opened = engine->open(width, height);
        JsonLine line;
        line.field("ev", "engine")
            .field("what", "open")
            .field("ok", opened.ok)
            .field("started", opened.started);
        if (opened.started) {
            line.field("command", opened.command);
        }
        if (opened.ok) {
            line.field("engine", opened.engine);
        } else {
            line.field("error", opened.error);
        }
        log(line.str());
        if (!opened.ok) {
            // Only the client that failed to open is dropped; one that has taken its place
            // meanwhile is left alone.
            if (engine_ == engine) {
                engine_.reset();
            }
            return refuse("no engine: " + opened.error, fetched.source);
        }
    }
    const auto engine = engine_;
    engineSendView();
    // The movie's first calls wait until the container has finished setting the control up.
    engine->holdEvents(true);
    EngineClient::Request load = engine->request("load");
    std::string bytes;
    appendBase64(bytes, fetched.bytes->data(), fetched.bytes->size());
    // Base64 makes 400 characters of 300 bytes, so the raw movie is let go as soon as its text
    // exists. Only the bytes go; fetched.source is still needed for the transcript.
    fetched.bytes.reset();
    load.line.field("url", toUtf8(url))
        .field("base", toUtf8(base_))
        .field("flashVars", toUtf8(flashVars_))
        .field("bytes", bytes);
    bytes.clear();
    const EngineReply reply = engine->send(load, EngineClient::kLoadTimeoutMs);
    // A refused movie must lift the hold as well, because the engine stays open and its client
    // would go on holding events with no start message on the way to release them.
    if (!reply.ok) {
        engine->holdEvents(false);
        return refuse("the engine refused the movie: " + reply.error, fetched.source);
    }
    // The defaults apply when the reply lacks a field: one frame, version 0.
    engineMovie_.frames = static_cast<int>(reply.fields.integer("frames", 1));
    engineMovie_.version = static_cast<int>(reply.fields.integer("version", 0));
    engineMovie_.width = reply.fields.number("width");
    engineMovie_.height = reply.fields.number("height");
    engineMovie_.frameRate = reply.fields.number("frameRate");
    engineMovie_.background = reply.fields.text("background");
    // From here on startMovie, totalFrames, caption, the goto methods and setPlaying take their
    // engine branch, so the fields of engineMovie_ that they read are filled in first.
    engineLoaded_ = true;
    engineStartFrames();
    frame_ = 1;
    playing_ = true;
    readyState_ = 4;
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.2f", engineMovie_.frameRate);
    // The stage goes out in whole pixels here (659.75 is written as 660), while loadMovie writes
    // the fraction.
    log(JsonLine()
            .field("ev", "load")
            .field("url", toUtf8(url))
            .field("source", toUtf8(fetched.source))
            .field("engine", true)
            .field("ok", true)
            .field("version", engineMovie_.version)
            .raw("width", std::to_string(std::lround(engineMovie_.width)))
            .raw("height", std::to_string(std::lround(engineMovie_.height)))
            .raw("fps", rate)
            .field("frames", engineMovie_.frames)
            .str());
    // Released from the message loop, as the stand-in starts its movie.
    ++loadGeneration_;
    // The message carries the generation of this load. onTimerMessage starts the movie only if the
    // number is still current, so a start that was queued before an unload or another load has no
    // effect.
    if (timerWindow_) {
        ::PostMessageW(timerWindow_.get(), WM_APP, loadGeneration_, 0);
    }
    invalidate();
    return true;
}

// Reached from the posted start by way of startMovie. Lifting the hold is not enough by itself:
// the arrival message for a held event may already have been handled, so the arrivals are gone
// through once more here.
void PlayerControl::engineStart() {
    if (const auto engine = engine_) {
        engine->holdEvents(false);
        engine->onArrivals();
    }
}

// Sends an operation that needs no fields of its own. The error pointer may be null, and its text
// is written only on failure.
bool PlayerControl::engineSimple(std::string_view op, std::wstring* error) {
    const auto engine = engine_;
    if (!engine) {
        if (error) {
            *error = L"no movie loaded";
        }
        return false;
    }
    EngineClient::Request request = engine->request(op);
    const EngineReply reply = engine->send(request);
    if (!reply.ok && error) {
        *error = toWide(reply.error);
    }
    return reply.ok;
}

bool PlayerControl::engineSetVariable(const std::wstring& name, const std::wstring& value,
                                      std::wstring& error) {
    const auto engine = engine_;
    if (!engine) {
        error = L"no movie loaded";
        return false;
    }
    // A container that sets variables is past its set-up, so the hold from the load ends here even
    // if the posted start has not arrived yet.
    engine->holdEvents(false);
    EngineClient::Request request = engine->request("setVariable");
    request.line.field("name", toUtf8(name)).field("value", toUtf8(value));
    const EngineReply reply = engine->send(request);
    if (!reply.ok) {
        error = toWide(reply.error);
    }
    return reply.ok;
}

// Three failures end in nullopt with different texts: no engine, a request that failed, and a
// reply without a string value. Unlike setting a variable or calling a function, reading one
// leaves the event hold as it is.
std::optional<std::wstring> PlayerControl::engineGetVariable(const std::wstring& name, std::wstring& error) {
    const auto engine = engine_;
    if (!engine) {
        error = L"no movie loaded";
        return std::nullopt;
    }
    EngineClient::Request request = engine->request("getVariable");
    request.line.field("name", toUtf8(name));
    const EngineReply reply = engine->send(request);
    if (!reply.ok) {
        error = toWide(reply.error);
        return std::nullopt;
    }
    // The request can succeed for a variable that does not exist. Testing the field's type keeps
    // that case apart from a variable that holds an empty string.
    if (!reply.fields.isString("value")) {
        error = L"no such variable";
        return std::nullopt;
    }
    return toWide(reply.fields.text("value"));
}

std::optional<std::wstring> PlayerControl::engineCallFunction(const std::wstring& request,
                                                              std::wstring& error) {
    const auto engine = engine_;
    if (!engine) {
        error = L"no movie loaded";
        return std::nullopt;
    }
    engine->holdEvents(false); // a container that calls the movie has finished its set-up
    EngineClient::Request call = engine->request("call");
    call.line.field("xml", toUtf8(request));
    const EngineReply reply = engine->send(call);
    if (!reply.ok) {
        error = toWide(reply.error);
        return std::nullopt;
    }
    // A deferred call is only noted in the transcript; the reply's xml field goes back to the
    // caller the same way as for any other call.
    if (reply.fields.flag("deferred")) {
        log(JsonLine()
                .field("ev", "engine")
                .field("what", "deferred")
                .field("request", toUtf8(request))
                .str());
    }
    return toWide(reply.fields.text("xml"));
}

bool PlayerControl::engineGotoFrame(int64_t frame) {
    const auto engine = engine_;
    // totalFrames() gives the engine's count here, at least 1. The check also keeps the later cast
    // to int within range.
    if (!engine || frame < 1 || frame > totalFrames()) {
        return false;
    }
    EngineClient::Request request = engine->request("gotoFrame");
    // The control counts frames from 1 and the engine from 0, so frame 1 goes out as 0 and the
    // last of 10 frames as 9.
    request.line.field("frame", frame - 1);
    if (!engine->send(request).ok) {
        return false;
    }
    // Set only after the engine has agreed; a refused jump leaves the control's frame number as it
    // was.
    frame_ = static_cast<int>(frame);
    return true;
}

// The engine looks the label up and the control doesn't learn the frame from the answer, so frame_
// keeps its old number until engineSyncState asks for it.
bool PlayerControl::engineGotoLabel(const std::string& label) {
    const auto engine = engine_;
    if (!engine) {
        return false;
    }
    EngineClient::Request request = engine->request("gotoLabel");
    request.line.field("label", label);
    return engine->send(request).ok;
}

// The flag follows the engine: if the request fails, playing_ still tells the last state that was
// accepted.
void PlayerControl::enginePlay(bool playing) {
    if (engineSimple(playing ? "play" : "stop")) {
        playing_ = playing;
    }
}

void PlayerControl::engineSyncState() {
    const auto engine = engine_;
    if (!engineLoaded_ || !engine) {
        return;
    }
    EngineClient::Request request = engine->request("state");
    const EngineReply reply = engine->send(request);
    if (reply.ok) {
        // The default is taken in the engine's count so that a missing field changes nothing: with
        // frame_ at 7 it is 6, and adding 1 gives 7 again.
        frame_ = static_cast<int>(reply.fields.integer("frame", frame_ - 1)) + 1;
        playing_ = reply.fields.flag("playing", playing_);
        engineMovie_.frames = static_cast<int>(reply.fields.integer("frames", engineMovie_.frames));
    }
}

// Called by activate and by setRects when the size changes. Without a loaded movie nothing is
// sent, since engineLoadMovie passes the current size when it opens an engine.
void PlayerControl::engineResize() {
    const auto engine = engine_;
    if (!engineLoaded_ || !engine) {
        return;
    }
    // Holds a reference for the length of the request, so the control outlives a release that
    // happens meanwhile.
    ComPtr<IDispatch> keepAlive(this);
    EngineClient::Request request = engine->request("resize");
    request.line.field("width", static_cast<int64_t>(std::max<LONG>(1, pos_.right - pos_.left)))
        .field("height", static_cast<int64_t>(std::max<LONG>(1, pos_.bottom - pos_.top)));
    engine->send(request);
}

// The member is emptied before close() runs, so a call that comes back here during the closing
// finds no engine and does nothing. Close and the destructor may therefore both call this.
void PlayerControl::engineClose() {
    engineLoaded_ = false;
    if (const auto engine = std::move(engine_)) {
        engine->close();
    }
}

// ---- engine events ----

std::string PlayerControl::engineFlashCall(const std::string& xml) {
    // The call runs the container's event handlers, and one of them may drop the last reference to
    // the control.
    ComPtr<IDispatch> keepAlive(this);
    log(JsonLine().field("ev", "call").field("request", xml).field("engine", true).str());
    std::string answer;
    externalCall(xml, answer);
    return answer;
}

void PlayerControl::engineFsCommand(const std::string& command, const std::string& args) {
    log(JsonLine().field("ev", "fscommand").field("command", command).field("args", args).str());
    fireFsCommand(toWide(command), toWide(args));
}

EngineEvents::Fetched PlayerControl::engineFetch(const std::string& url) {
    const std::string asked = hostUrl(url);
    FetchResult fetched = fetchUrl(site_.get(), toWide(asked), base_);
    Fetched answer;
    // The engine gets its own spelling of the URL back, while the fetch and the transcript use the
    // host's. A line with both is written only where they differ.
    answer.url = url;
    JsonLine line;
    line.field("ev", "fetch").field("url", asked);
    if (asked != url) {
        line.field("engineUrl", url);
    }
    line.field("source", toUtf8(fetched.source));
    // A failed fetch is still answered, with no bytes and the status that Fetched starts with;
    // only a fetch that brought bytes is reported as 200.
    if (fetched.bytes) {
        answer.status = 200;
        answer.bytes = std::move(*fetched.bytes);
        line.field("ok", true).field("bytes", static_cast<int64_t>(answer.bytes.size()));
    } else {
        line.field("ok", false).field("error", toUtf8(fetched.error));
    }
    log(line.str());
    return answer;
}

void PlayerControl::engineLog(const std::string& text) {
    log(JsonLine().field("ev", "engine-log").field("text", text).str());
}

// Puts the control into the state that unloadMovie leaves behind, but keeps engine_: the next
// engineLoadMovie asks alive() and replaces a dead client then.
void PlayerControl::engineFailed(const std::string& error) {
    // The form keeps the last picture the engine sent.
    log(JsonLine()
            .field("ev", "engine")
            .field("what", "failed")
            .field("error", error)
            .field("picture", enginePicture_.empty() ? "none" : "kept")
            .str());
    // The movie is gone: the runtime's next operations fail as with no movie loaded.
    engineLoaded_ = false;
    playing_ = false;
    readyState_ = 0;
    frame_ = 0;
    invalidate();
}

} // namespace vz::player
