// Playing a movie: loading and parsing, the frame timer, the script and its calls to the
// container (the FlashCall event), and the transcript.
#include "player/control/module.h"
#include "player/control/movie_loader.h"
#include "player/control/player_control.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vz::player {

namespace {

// The character id of the DefineBinaryData tag that holds a movie's script.
constexpr uint16_t kScriptCharacterId = 1;

// Sinks tell the two events apart by these numbers alone, since Invoke passes no name. A changed
// value would leave handlers uncalled.
constexpr DISPID kFlashCallEvent = 0xC5;
constexpr DISPID kFsCommandEvent = 0x96;

std::wstring fileNameOf(const std::wstring& url) {
    const size_t slash = url.find_last_of(L"/\\");
    return slash == std::wstring::npos ? url : url.substr(slash + 1);
}

// Returns -1 for anything that is not a hex digit, which urlDecode uses to leave a broken escape
// as it stands.
int hexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') {
        return c - L'0';
    }
    if (c >= L'a' && c <= L'f') {
        return c - L'a' + 10;
    }
    if (c >= L'A' && c <= L'F') {
        return c - L'A' + 10;
    }
    return -1;
}

// URL decoding of one FlashVars name or value: %XX bytes (UTF-8) and '+' for a blank.
std::string urlDecode(const std::wstring& text) {
    std::string bytes;
    // Converted first, so that characters written directly and characters written as %XX end up in
    // one encoding: a literal é and "%C3%A9" give the same two bytes.
    const std::string utf8 = toUtf8(text);
    for (size_t i = 0; i < utf8.size(); ++i) {
        // Decoded bytes are not looked at again, so "%2B" gives a real plus sign while '+' gives a
        // blank: "a%2Bb+c" becomes "a+b c".
        if (utf8[i] == '+') {
            bytes += ' ';
        } else if (utf8[i] == '%' && i + 2 < utf8.size() && hexDigit(utf8[i + 1]) >= 0 &&
                   hexDigit(utf8[i + 2]) >= 0) {
            bytes += static_cast<char>(hexDigit(utf8[i + 1]) * 16 + hexDigit(utf8[i + 2]));
            i += 2;
        } else {
            bytes += utf8[i];
        }
    }
    return bytes;
}

// The shortest decimal text that reads back as `value` ("550", "659.75").
std::string jsonNumber(double value) {
    // The longest shortest-form double needs 24 characters, so 32 are enough. to_chars pays no
    // heed to the locale, which keeps the decimal point a point in the JSON.
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::string("null");
}

} // namespace

// ---- transcript ----

void PlayerControl::log(const std::string& jsonLine) {
    // The id tells the lines of several controls in one process apart.
    transcript_.write(jsonLine, id_);
}

// The 64-bit tick count does not wrap after 49.7 days as the 32-bit one does, so wake times can be
// compared with it directly in scheduleScript.
uint64_t PlayerControl::nowMs() {
    return ::GetTickCount64();
}

// ---- loading ----

bool PlayerControl::loadMovie(const std::wstring& url, std::wstring& error) {
    // Comes before anything can fail: after a failed load the control has no movie rather than the
    // previous one.
    unloadMovie();
    if (url.empty()) {
        return true; // an empty Movie unloads
    }
    if (engineMode_) {
        return engineLoadMovie(url, error);
    }
    FetchResult fetched = fetchUrl(site_.get(), url, base_);
    if (!fetched.bytes) {
        error = fetched.error;
        log(JsonLine()
                .field("ev", "load")
                .field("url", toUtf8(url))
                .field("ok", false)
                .field("error", toUtf8(error))
                .str());
        return false;
    }
    // Only the bytes are moved out of the result; fetched.source is still used for the transcript
    // on both outcomes.
    swf::ReadResult read = readMovieAsPlayed(std::move(*fetched.bytes));
    if (!read) {
        error = toWide(read.error.message);
        log(JsonLine()
                .field("ev", "load")
                .field("url", toUtf8(url))
                .field("source", toUtf8(fetched.source))
                .field("ok", false)
                .field("error", read.error.message)
                .str());
        return false;
    }
    movie_ = std::move(read.movie);
    frame_ = 1;
    playing_ = true;
    readyState_ = 4;
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.2f", movie_->frameRate());
    // The stage and the frame count as the movie's header has them (a stage of 659.75 pixels, a
    // count of 0), and what reading it let pass.
    JsonLine loaded;
    loaded.field("ev", "load")
        .field("url", toUtf8(url))
        .field("source", toUtf8(fetched.source))
        .field("ok", true)
        .field("version", static_cast<int>(movie_->version))
        .raw("width", jsonNumber(movie_->widthPixels()))
        .raw("height", jsonNumber(movie_->heightPixels()))
        .raw("fps", rate)
        .field("frames", static_cast<int>(movie_->frameCount));
    if (!movie_->warnings.empty()) {
        std::vector<std::string> warnings;
        for (const swf::ReadError& warning : movie_->warnings) {
            warnings.push_back(warning.message);
        }
        loaded.field("warnings", warnings);
    }
    log(loaded.str());

    Script script;
    // A movie without this tag gets a runner with an empty script, so the timers and
    // applyFlashVars work the same for it.
    if (auto blob = movie_->findBinaryData(kScriptCharacterId)) {
        script = parseScript(std::string_view(reinterpret_cast<const char*>(blob->data()), blob->size()));
    }
    // The runner reaches the control through ScriptHost. It is shared because the methods that run
    // it hold a copy while it runs, and the movie may be unloaded during that time.
    runner_ = std::make_shared<ScriptRunner>(std::move(script), static_cast<ScriptHost&>(*this));
    // Needs the runner, and comes before the start is posted, so the script finds the FlashVars
    // set when it first runs.
    applyFlashVars();
    // The movie starts from the message loop, so the container finishes its own set-up
    // (activation, event advise) before the first frame and the first scripted call.
    ++loadGeneration_;
    if (timerWindow_) {
        ::PostMessageW(timerWindow_.get(), WM_APP, loadGeneration_, 0);
    }
    invalidate();
    return true;
}

// Level 0 is the main movie and replaces everything, the other levels included, since unloadMovie
// clears them. Other levels are fetched and parsed to learn whether they would load, but only
// their URL is kept.
bool PlayerControl::loadLevel(long level, const std::wstring& url, std::wstring& error) {
    if (level == 0) {
        movieUrl_ = url;
        return loadMovie(url, error);
    }
    if (url.empty()) {
        levels_.erase(level);
        return true;
    }
    FetchResult fetched = fetchUrl(site_.get(), url, base_);
    if (!fetched.bytes) {
        error = fetched.error;
        return false;
    }
    swf::ReadResult read = readMovieAsPlayed(std::move(*fetched.bytes));
    if (!read) {
        error = toWide(read.error.message);
        return false;
    }
    // Stored after both checks, so a failed load leaves the level's earlier URL in place.
    levels_[level] = url;
    return true;
}

void PlayerControl::unloadMovie() {
    if (timerWindow_) {
        ::KillTimer(timerWindow_.get(), kFrameTimer);
        ::KillTimer(timerWindow_.get(), kScriptTimer);
    }
    ++loadGeneration_; // a start still queued for the old movie is ignored
    movie_.reset();
    if (runner_) {
        // Dropping the pointer would not stop a script that is running right now, because the
        // method that runs it holds its own copy further up the stack. halt() has to come first.
        runner_->halt();
    }
    runner_.reset();
    levels_.clear();
    // Only the movie is marked as gone; the engine client stays for the next load.
    engineLoaded_ = false;
    frame_ = 0;
    playing_ = false;
    started_ = false;
    readyState_ = 0;
    invalidate();
}

void PlayerControl::applyFlashVars() {
    if (!runner_ || flashVars_.empty()) {
        return;
    }
    size_t start = 0;
    // The loop ends because the last piece sets start to size + 1. For "a=1&b" (size 5) the first
    // piece ends at 3 and start becomes 4; the second ends at 5 and start becomes 6.
    while (start <= flashVars_.size()) {
        size_t end = flashVars_.find(L'&', start);
        if (end == std::wstring::npos) {
            end = flashVars_.size();
        }
        const std::wstring pair = flashVars_.substr(start, end - start);
        // Pairs are split before they are decoded, so %26 and %3D can stand inside a value. Only
        // the first '=' counts: "x=a=b" sets x to "a=b".
        const size_t eq = pair.find(L'=');
        if (!pair.empty()) {
            const std::string name = urlDecode(pair.substr(0, eq));
            // A name without '=' gets an empty value; a pair without a name, such as "=5", is
            // skipped. Repeated names are set in their order in the text.
            const std::string value =
                eq == std::wstring::npos ? std::string() : urlDecode(pair.substr(eq + 1));
            if (!name.empty()) {
                runner_->setVariable(name, value);
            }
        }
        start = end + 1;
    }
}

int PlayerControl::totalFrames() const {
    if (engineLoaded_) {
        return std::max(1, engineMovie_.frames);
    }
    // Zero makes the range check of a goto fail for every frame number when there is no movie.
    if (!movie_) {
        return 0;
    }
    // The header's count, but never fewer than one frame.
    return std::max<int>(1, movie_->frameCount);
}

// ---- playing ----

void PlayerControl::startMovie() {
    if (engineLoaded_) {
        engineStart();
        return;
    }
    // started_ makes the start happen once per load; unloadMovie clears it again.
    if (!movie_ || started_) {
        return;
    }
    started_ = true;
    restartFrameTimer();
    enterFrame(1);
    // The script can call the container, which may load another movie and so reset runner_. The
    // copy keeps this runner alive until resume() returns, and scheduleScript then looks at
    // runner_ afresh.
    const auto runner = runner_;
    runner->resume();
    scheduleScript();
}

void PlayerControl::restartFrameTimer() {
    if (!timerWindow_ || !movie_) {
        return;
    }
    double fps = movie_->frameRate();
    // Written as a negated comparison so that a NaN rate takes the default as well as zero and
    // negative ones.
    if (!(fps > 0.0)) {
        fps = 12.0; // a zero rate in the header: play at the common default
    }
    // At 24 frames a second 1000 / 24 = 41.67 is rounded to 42 ms. A rate of 0.5 would give 2000
    // ms and is cut to 1000.
    const UINT interval = static_cast<UINT>(std::clamp(std::lround(1000.0 / fps), 1L, 1000L));
    ::SetTimer(timerWindow_.get(), kFrameTimer, interval, nullptr);
}

void PlayerControl::enterFrame(int frame) {
    frame_ = frame;
    log(JsonLine().field("ev", "frame").field("frame", frame).str());
    invalidate();
}

void PlayerControl::onFrameTimer() {
    if (!movie_ || !runner_) {
        return;
    }
    // A stopped movie and one with a single frame enter no new frame, yet the script still gets
    // its tick below. A movie of three frames runs 1, 2, 3, 1.
    if (playing_ && totalFrames() > 1) {
        enterFrame(frame_ >= totalFrames() ? 1 : frame_ + 1);
    }
    const auto runner = runner_;
    runner->frameTick();
    scheduleScript();
}

// Wakes a waiting script. onTimerMessage has already killed the timer, so each wake needs
// scheduleScript to set the next one.
void PlayerControl::onScriptTimer() {
    const auto runner = runner_;
    if (!runner) {
        return;
    }
    runner->resume();
    scheduleScript();
}

void PlayerControl::scheduleScript() {
    if (!runner_ || !timerWindow_) {
        return;
    }
    if (auto wake = runner_->wakeTime()) {
        const uint64_t now = nowMs();
        // The times are unsigned, so a wake time that has passed must be caught before
        // subtracting: wake 1500 at 1200 gives 300, but wake 1100 at 1200 would give a huge number
        // instead of 0. A delay of 0 then becomes 1 ms.
        const uint64_t delay = *wake > now ? *wake - now : 0;
        ::SetTimer(timerWindow_.get(), kScriptTimer,
                   static_cast<UINT>(std::clamp<uint64_t>(delay, 1, 0x7FFFFFFF)), nullptr);
    } else {
        ::KillTimer(timerWindow_.get(), kScriptTimer);
    }
}

void PlayerControl::invalidate() {
    // Before activation there is neither a window nor a site to redraw; activate calls this again
    // once the control is active.
    if (!inPlaceActive_) {
        return;
    }
    if (innerWindow_) {
        ::InvalidateRect(innerWindow_.get(), nullptr, FALSE);
    } else if (windowlessSite_) {
        windowlessSite_->InvalidateRect(nullptr, FALSE);
    }
    // The view sink is told in addition to the redraw, in windowed and in windowless mode alike.
    if (viewSink_) {
        viewSink_->OnViewChange(DVASPECT_CONTENT, -1);
    }
}

uint32_t PlayerControl::backgroundRgb() const {
    // A negative property value means that no colour was set. Then the movie's own background
    // counts, and white if it has none.
    if (backgroundColor_ >= 0) {
        return static_cast<uint32_t>(backgroundColor_) & 0xFFFFFF;
    }
    if (movie_ && movie_->background) {
        return movie_->background->toRrggbb();
    }
    return 0xFFFFFF;
}

std::wstring PlayerControl::caption() const {
    if (engineLoaded_) {
        return fileNameOf(movieUrl_) + L"  v" + std::to_wstring(engineMovie_.version) + L"  (engine)";
    }
    if (!movie_) {
        return L"VzPlayer: no movie";
    }
    return fileNameOf(movieUrl_) + L"  v" + std::to_wstring(movie_->version) + L"  frame " +
           std::to_wstring(frame_) + L"/" + std::to_wstring(totalFrames());
}

// ---- ScriptHost ----

bool PlayerControl::gotoFrame(int64_t frame) {
    if (engineLoaded_) {
        return engineGotoFrame(frame);
    }
    if (!movie_ || frame < 1 || frame > totalFrames()) {
        return false;
    }
    enterFrame(static_cast<int>(frame));
    return true;
}

bool PlayerControl::gotoLabel(const std::string& label) {
    if (engineLoaded_) {
        return engineGotoLabel(label);
    }
    if (!movie_) {
        return false;
    }
    // The player looks labels up without regard to case.
    for (const swf::FrameLabelInfo& l : movie_->labels) {
        // The sizes are compared first because std::equal gets no end for the second range and
        // would read past a shorter label.
        if (l.name.size() == label.size() &&
            std::equal(l.name.begin(), l.name.end(), label.begin(), [](char a, char b) {
                // std::tolower is undefined for negative values, which a plain char has for bytes
                // above 127.
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            // Labels store frames from 0, gotoFrame counts from 1: index 4 goes to frame 5. If two
            // labels differ only in case, the first in the list wins.
            return gotoFrame(static_cast<int64_t>(l.frameIndex) + 1);
        }
    }
    return false;
}

void PlayerControl::setPlaying(bool playing) {
    if (engineLoaded_) {
        enginePlay(playing);
        return;
    }
    // Without a movie a request to play leaves the control stopped.
    playing_ = playing && movie_.has_value();
}

void PlayerControl::fsCommand(const std::string& command, const std::string& args) {
    fireFsCommand(toWide(command), toWide(args));
}

void PlayerControl::externalCall(std::string_view request, std::string& answer) {
    ComPtr<IDispatch> keepAlive(this);
    // Taken anew for each call, since a handler can call back into the movie and so start another
    // call while this text is still in use.
    const auto wide = wideRequests_.lease();
    assignWide(*wide, request);
    // This call's answer slot until the call ends; the slots' buffers stay for the next calls.
    if (pendingDepth_ == pendingCalls_.size()) {
        pendingCalls_.emplace_back();
    }
    // Calls nest when a handler makes the movie call out again: the outer call has slot 0, the
    // inner one slot 1, and each returns the depth to what it was, so the outer answer is not
    // overwritten.
    const size_t slot = pendingDepth_++;
    struct Leave {
        size_t& depth;
        ~Leave() { --depth; }
    } leave{pendingDepth_};
    // The slot is reached by its index each time rather than through a kept reference, because a
    // nested call may add a slot and so move the others. A call that no handler answers gives
    // empty text.
    pendingCalls_[slot].answer.clear();
    pendingCalls_[slot].secure = isSecureVariableRequest(request);
    fireFlashCall(*wide);
    assignUtf8(answer, pendingCalls_[slot].answer);
}

void PlayerControl::fireFlashCall(std::wstring_view request) {
    // Handlers may connect or disconnect sinks while the event runs, so the loop goes over the
    // delivery and not over sinks_ itself.
    const EventDeliveries::Delivery delivery(deliveries_, sinks_);
    for (size_t i = 0; i < delivery.size(); ++i) {
        // Bstr owns the string and the VARIANT only borrows it, so there is no VariantClear: that
        // would free it a second time.
        Bstr text(request);
        VARIANT arg;
        ::VariantInit(&arg);
        arg.vt = VT_BSTR;
        arg.bstrVal = text.get();
        DISPPARAMS params{&arg, nullptr, 1, 0};
        // No result is asked for; the container's answer comes through the pending slot that
        // externalCall reads. The returned code is not looked at, so a sink that fails does not
        // keep the event from the next one.
        delivery[i]->Invoke(kFlashCallEvent, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr,
                            nullptr, nullptr);
    }
}

void PlayerControl::fireFsCommand(const std::wstring& command, const std::wstring& args) {
    ComPtr<IDispatch> keepAlive(this);
    const EventDeliveries::Delivery delivery(deliveries_, sinks_);
    for (size_t i = 0; i < delivery.size(); ++i) {
        Bstr a(command);
        Bstr b(args);
        VARIANT argv[2];
        ::VariantInit(&argv[0]);
        ::VariantInit(&argv[1]);
        // Arguments go right to left.
        argv[0].vt = VT_BSTR;
        argv[0].bstrVal = b.get();
        argv[1].vt = VT_BSTR;
        argv[1].bstrVal = a.get();
        DISPPARAMS params{argv, nullptr, 2, 0};
        delivery[i]->Invoke(kFsCommandEvent, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr,
                            nullptr, nullptr);
    }
}

} // namespace vz::player
