#include "forms/fader.h"

#include <mmsystem.h>

namespace vz {

bool Fader::start() {
    quitEvent_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!quitEvent_) {
        return false;
    }
    DWORD threadId = 0;
    thread_.reset(CreateThread(nullptr, 0, &Fader::threadMain, this, 0, &threadId));
    if (!thread_) {
        quitEvent_.reset();
        return false;
    }
    return true;
}

void Fader::stop() {
    if (thread_) {
        SetEvent(quitEvent_.get());
        if (WaitForSingleObject(thread_.get(), 10000) != WAIT_OBJECT_0) {
            // Last resort: the loop never blocks, so it should always have ended by now.
            DWORD code = 0;
            GetExitCodeThread(thread_.get(), &code);
            TerminateThread(thread_.get(), code);
        }
        thread_.reset();
    }
    quitEvent_.reset();
}

void Fader::configure(bool fadeIn, bool fadeOut, int targetAlpha) noexcept {
    fadeIn_.store(fadeIn);
    fadeOut_.store(fadeOut);
    targetAlpha_.store(targetAlpha);
}

std::optional<FadeStep> Fader::advance(DWORD now) {
    if (!movieLoaded_.load()) {
        return std::nullopt;
    }
    Direction direction = Direction::None;
    if (fadeIn_.load() && !inDone_) {
        direction = Direction::In;
    } else if (fadeOut_.load() && fadeOutRequested_.load() && !outDone_) {
        direction = Direction::Out;
    } else {
        return std::nullopt;
    }
    if (running_ != direction) {
        // A fade starts: its time counts from this pass.
        running_ = direction;
        lastTime_ = now;
        elapsed_ = 0;
    }
    elapsed_ += now - lastTime_;
    lastTime_ = now;
    if (elapsed_ < kStepMs) {
        return std::nullopt;
    }
    const unsigned steps = elapsed_ / kStepMs;
    elapsed_ -= steps * kStepMs;
    FadeStep step;
    if (direction == Direction::In) {
        step.alpha = currentAlpha_.load() + static_cast<int>(steps);
        if (step.alpha > targetAlpha_.load()) {
            step.alpha = targetAlpha_.load();
            inDone_ = true;
        }
    } else {
        step.alpha = currentAlpha_.load() - static_cast<int>(steps);
        if (step.alpha <= 0) {
            // Hidden at the end, with the opacity back at its target for a later show.
            step.alpha = targetAlpha_.load();
            step.hideFirst = true;
            outDone_ = true;
            fadedOut_.store(true);
        }
    }
    currentAlpha_.store(step.alpha);
    return step;
}

DWORD WINAPI Fader::threadMain(LPVOID fader) {
    static_cast<Fader*>(fader)->run();
    return 0;
}

void Fader::run() {
    HANDLE quit = quitEvent_.get();
    if (WaitForSingleObject(quit, 0) == WAIT_OBJECT_0) {
        return;
    }
    do {
        if (const std::optional<FadeStep> step = advance(timeGetTime())) {
            if (HWND target = target_.load()) {
                PostMessageW(target, kFadeStepMessage, static_cast<WPARAM>(step->alpha),
                             step->hideFirst ? 1 : 0);
            }
        }
        // The 10 ms between passes are spent waiting for the quit event: one wait instead of a
        // sleep and a test (each a call into the system), and a stop is seen at once.
    } while (WaitForSingleObject(quit, kStepMs) == WAIT_TIMEOUT);
}

} // namespace vz
