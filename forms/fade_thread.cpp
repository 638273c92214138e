// The form's fade thread: polls every 10 ms, fades layered and transparent forms in once the
// movie is loaded and out when the main form closes, at one opacity unit per `fadeStepMs`
// however late its passes come.
//
// The quit event is unnamed: a name made from the form's address could be shared by another
// process of the program, whose signal would then stop this thread's fades.
// The thread never touches windows itself: it posts each opacity step to the form window, so
// the change is applied on the user-interface thread and the thread cannot block on a window
// that is being destroyed while the user-interface thread waits for it.
#include "forms/form.h"

#include <mmsystem.h>

namespace vz {

bool Form::startFadeThread() {
    fadeQuitEvent_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!fadeQuitEvent_) {
        return false;
    }
    DWORD threadId = 0;
    fadeThread_.reset(CreateThread(nullptr, 0, &Form::fadeThreadMain, this, 0, &threadId));
    if (!fadeThread_) {
        fadeQuitEvent_.reset();
        return false;
    }
    return true;
}

void Form::stopFadeThread() {
    if (fadeThread_) {
        SetEvent(fadeQuitEvent_.get());
        if (WaitForSingleObject(fadeThread_.get(), 10000) != WAIT_OBJECT_0) {
            // Last resort: the loop never blocks, so it should always have ended by now.
            DWORD code = 0;
            GetExitCodeThread(fadeThread_.get(), &code);
            TerminateThread(fadeThread_.get(), code);
        }
        fadeThread_.reset();
    }
    fadeQuitEvent_.reset();
}

void Form::postFadeStep(int alpha, bool hideFirst) {
    if (HWND target = fadeTarget_.load()) {
        PostMessageW(target, kFadeStepMessage, static_cast<WPARAM>(alpha), hideFirst ? 1 : 0);
    }
}

DWORD WINAPI Form::fadeThreadMain(LPVOID form) {
    static_cast<Form*>(form)->fadeLoop();
    return 0;
}

void Form::fadeLoop() {
    HANDLE quit = fadeQuitEvent_.get();
    if (WaitForSingleObject(quit, 0) == WAIT_OBJECT_0) {
        return;
    }
    DWORD lastTime = 0;
    unsigned elapsed = 0;
    bool inStarted = false;
    bool inDone = false;
    bool outStarted = false;
    bool outDone = false;
    do {
        if (movieLoaded_.load()) {
            const unsigned step = static_cast<unsigned>(fadeStepMs_.load() > 0 ? fadeStepMs_.load() : 10);
            if (fadeIn_.load() && !inDone) {
                const DWORD now = timeGetTime();
                if (!inStarted) {
                    inStarted = true;
                    lastTime = now;
                    elapsed = 0;
                }
                elapsed += now - lastTime;
                lastTime = now;
                if (elapsed >= step) {
                    const unsigned steps = elapsed / step;
                    int alpha = currentAlpha_.load() + static_cast<int>(steps);
                    if (alpha > targetAlpha_.load()) {
                        alpha = targetAlpha_.load();
                        inDone = true;
                    }
                    currentAlpha_.store(alpha);
                    postFadeStep(alpha, false);
                    elapsed -= steps * step;
                }
            }
            if (fadeOut_.load() && fadeOutRequested_.load() && !outDone) {
                const DWORD now = timeGetTime();
                if (!outStarted) {
                    outStarted = true;
                    elapsed = 0;
                    lastTime = now;
                }
                elapsed += now - lastTime;
                lastTime = now;
                if (elapsed >= step) {
                    const unsigned steps = elapsed / step;
                    int alpha = currentAlpha_.load() - static_cast<int>(steps);
                    bool hideNow = false;
                    if (alpha <= 0) {
                        // Hidden at the end, with the opacity back at its target for a later show.
                        alpha = targetAlpha_.load();
                        hideNow = true;
                        outDone = true;
                    }
                    currentAlpha_.store(alpha);
                    elapsed -= steps * step;
                    if (outDone && id_ == 0) {
                        // Set before the post, so the message that wakes the loop finds it.
                        exitRequested_.store(true);
                    }
                    postFadeStep(alpha, hideNow);
                }
            }
        }
        // The 10 ms between passes are spent waiting for the quit event: one wait instead of a
        // sleep and a test (each a call into the system), and a stop is seen at once.
    } while (WaitForSingleObject(quit, 10) == WAIT_TIMEOUT);
}

} // namespace vz
