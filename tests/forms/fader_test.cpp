// The fader's passes at chosen times (no thread, no sleeping), and its thread posting the steps
// to a window.
#include "forms/fader.h"
#include "platform/win_handles.h"
#include "tests/support/message_pump.h"
#include "tests/support/thread_count.h"

#include <gtest/gtest.h>

#include <vector>

namespace vz {
namespace {

// The opacity of each pass's step at the given times (-1: no step).
std::vector<int> passes(Fader& fader, const std::vector<DWORD>& times) {
    std::vector<int> alphas;
    for (DWORD now : times) {
        const std::optional<FadeStep> step = fader.advance(now);
        alphas.push_back(step ? step->alpha : -1);
    }
    return alphas;
}

// Catches a fade that starts before the movie is loaded, one faster or slower than one unit per
// 10 ms, one that loses the remainder of a late pass, one that overshoots its target or goes on
// after it, and a clock that wraps read as a huge step.
TEST(FaderTest, FadeInGoesOneUnitPer10MsToItsTarget) {
    struct Case {
        const char* what;
        DWORD start;
    };
    for (const Case& c : {Case{"ordinary clock", 5000}, Case{"clock wrapping", 0xFFFFFFF0u}}) {
        SCOPED_TRACE(c.what);
        Fader fader;
        fader.configure(true, false, 12);
        EXPECT_EQ(passes(fader, {c.start - 1000, c.start - 500}), (std::vector<int>{-1, -1}))
            << "movie not loaded";
        fader.movieLoaded();
        const DWORD t = c.start;
        // Time counts from the first pass; what a pass leaves over under 10 ms counts on.
        EXPECT_EQ(passes(fader, {t, t + 9, t + 10, t + 25, t + 35, t + 100, t + 200, t + 300}),
                  (std::vector<int>{-1, -1, 1, 2, 3, 10, 12, -1}));
        EXPECT_EQ(fader.currentAlpha(), 12);
        EXPECT_EQ(passes(fader, {t + 400, t + 500}), (std::vector<int>{-1, -1})) << "done";
        EXPECT_FALSE(fader.fadedOut());
    }
}

// Catches a fade-out that starts without the close, runs while the fade-in still runs, ends
// without hiding the form or without saying so, or leaves the opacity at 0 for a later show.
TEST(FaderTest, FadeOutFollowsTheFadeInAndEndsHiddenAtTheTarget) {
    Fader fader;
    fader.configure(true, true, 3);
    fader.movieLoaded();
    EXPECT_FALSE(fader.advance(0));
    fader.requestFadeOut();
    EXPECT_EQ(passes(fader, {10, 20}), (std::vector<int>{1, 2})) << "the fade-in goes on";
    EXPECT_EQ(passes(fader, {30, 40}), (std::vector<int>{3, 3})) << "reaches and passes its target";
    EXPECT_FALSE(fader.fadedOut());
    // The fade-out counts its time from its own first pass.
    EXPECT_EQ(passes(fader, {1000, 1010, 1020}), (std::vector<int>{-1, 2, 1}));
    const std::optional<FadeStep> last = fader.advance(1030);
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->hideFirst);
    EXPECT_EQ(last->alpha, 3);
    EXPECT_TRUE(fader.fadedOut());
    EXPECT_FALSE(fader.advance(2000));
}

// Catches a fade-out without the fade option, and one that never waits for the close.
TEST(FaderTest, OnlyAnEnabledRequestedFadeOutRuns) {
    Fader off;
    off.configure(false, false, 50);
    off.setCurrentAlpha(50);
    off.movieLoaded();
    off.requestFadeOut();
    EXPECT_EQ(passes(off, {0, 100, 200}), (std::vector<int>{-1, -1, -1}));
    Fader waiting;
    waiting.configure(false, true, 50);
    waiting.setCurrentAlpha(50);
    waiting.movieLoaded();
    EXPECT_EQ(passes(waiting, {0, 100}), (std::vector<int>{-1, -1}));
    waiting.requestFadeOut();
    EXPECT_EQ(passes(waiting, {200, 450}), (std::vector<int>{-1, 25}));
}

// Catches a thread that never posts its steps, posts them somewhere else, or outlives stop (a movie
// that opens and closes forms again and again would make the process grow).
TEST(FaderTest, ThreadPostsEachStepToItsTarget) {
    static std::vector<WPARAM> seen;
    seen.clear();
    struct Sink {
        static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
            if (message == kFadeStepMessage) {
                seen.push_back(wParam);
                return 0;
            }
            return DefWindowProcW(window, message, wParam, lParam);
        }
    };
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Sink::procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VzFaderTestSink";
    RegisterClassW(&wc);
    const UniqueWindow sink(CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                            wc.hInstance, nullptr));
    ASSERT_TRUE(sink);
    Fader fader;
    fader.configure(true, false, 4);
    fader.setTarget(sink.get());
    const std::size_t threadsBefore = test::threadCount();
    ASSERT_TRUE(fader.start());
    EXPECT_EQ(test::threadCount(), threadsBefore + 1);
    EXPECT_NE(fader.quitEvent(), nullptr);
    fader.movieLoaded();
    EXPECT_TRUE(test::pumpUntil([] { return !seen.empty() && seen.back() == 4; }, 10000));
    fader.stop();
    EXPECT_EQ(fader.quitEvent(), nullptr);
    EXPECT_EQ(test::threadCount(), threadsBefore);
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GE(seen[i], seen[i - 1]);
    }
}

} // namespace
} // namespace vz
