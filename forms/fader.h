// A layered or transparent form's fades: in once the movie is loaded, out when the main form
// closes, at one opacity unit per 10 ms however late the passes come. The fade-out waits for a
// fade-in that is still running.
//
// The fader owns a thread that makes a pass every 10 ms and posts each opacity step to the form
// window; the window procedure applies it on the user-interface thread, so the thread never
// touches a window and cannot block on one that is being destroyed while the user-interface
// thread waits for it. A pass is `advance`, a pure step on the fader's own state, which tests
// call with times of their own.
//
// The quit event is unnamed: a name made from the form's address could be shared by another
// process of the program, whose signal would then stop this thread's fades.
#pragma once

#include "platform/win_handles.h"

#include <windows.h>

#include <atomic>
#include <optional>

namespace vz {

// Posted to the form window by the fade thread: wParam = opacity, lParam = 1 to hide the form
// first (end of a fade-out).
inline constexpr UINT kFadeStepMessage = WM_APP + 0x2E1;

struct FadeStep {
    int alpha = 0;
    bool hideFirst = false;
};

class Fader {
public:
    static constexpr unsigned kStepMs = 10;

    Fader() = default;
    ~Fader() { stop(); }
    Fader(const Fader&) = delete;
    Fader& operator=(const Fader&) = delete;

    // The thread and its quit event; false when either cannot be made.
    bool start();
    // Ends the thread (bounded wait) and closes its event; again and again is harmless.
    void stop();
    // The unnamed quit event (null when the thread is not running).
    HANDLE quitEvent() const noexcept { return quitEvent_.get(); }
    // The window the steps go to: set once it exists, cleared when it goes.
    void setTarget(HWND window) noexcept { target_.store(window); }

    // Which fades run, and the opacity they lead to.
    void configure(bool fadeIn, bool fadeOut, int targetAlpha) noexcept;
    void setTargetAlpha(int alpha) noexcept { targetAlpha_.store(alpha); }
    // The opacity the form starts at or was set to.
    void setCurrentAlpha(int alpha) noexcept { currentAlpha_.store(alpha); }
    // Nothing fades before the movie is loaded.
    void movieLoaded() noexcept { movieLoaded_.store(true); }
    bool isMovieLoaded() const noexcept { return movieLoaded_.load(); }
    // The main form's close: the fade-out starts (after a fade-in still running).
    void requestFadeOut() noexcept { fadeOutRequested_.store(true); }
    // The fade-out has reached its end: set before the last step is posted, so the message that
    // wakes the user-interface thread finds it.
    bool fadedOut() const noexcept { return fadedOut_.load(); }

    bool fadeInEnabled() const noexcept { return fadeIn_.load(); }
    bool fadeOutEnabled() const noexcept { return fadeOut_.load(); }
    int currentAlpha() const noexcept { return currentAlpha_.load(); }
    int targetAlpha() const noexcept { return targetAlpha_.load(); }

    // One pass at `now` (milliseconds, any clock that counts up and wraps as timeGetTime does):
    // the opacity step to apply, if one is due.
    std::optional<FadeStep> advance(DWORD now);

private:
    enum class Direction { None, In, Out };

    static DWORD WINAPI threadMain(LPVOID fader);
    void run();

    UniqueHandle thread_;
    UniqueHandle quitEvent_;
    std::atomic<HWND> target_{nullptr};
    // Shared with the thread.
    std::atomic<bool> fadeIn_{false};
    std::atomic<bool> fadeOut_{false};
    std::atomic<int> targetAlpha_{0};
    std::atomic<int> currentAlpha_{0};
    std::atomic<bool> movieLoaded_{false};
    std::atomic<bool> fadeOutRequested_{false};
    std::atomic<bool> fadedOut_{false};
    // The passes' own state (only `advance` reads and writes it).
    Direction running_ = Direction::None;
    bool inDone_ = false;
    bool outDone_ = false;
    DWORD lastTime_ = 0;
    unsigned elapsed_ = 0;
};

} // namespace vz
