// The call benchmarks' common baseline: a bare SendMessage round trip between two windows of one
// thread. The message is WM_NOTIFY carrying a call notification, as the player's calls to its
// form are, and the peer answers at once without looking at it.
#pragma once

#include "platform/flash_call_notification.h"

#include <windows.h>

namespace vz::test {

enum class BaselineClock {
    Wall,      // QueryPerformanceCounter
    ThreadCpu, // this thread's user + kernel time: steadier on a shared machine
};

namespace detail {

inline LRESULT CALLBACK answerAtOnce(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY) {
        return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

inline double clockSeconds(BaselineClock clock) {
    if (clock == BaselineClock::Wall) {
        LARGE_INTEGER now, frequency;
        QueryPerformanceCounter(&now);
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
    }
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

} // namespace detail

// Round trips per second; 0 when the windows could not be made or an answer was lost.
inline double bareSendMessageRate(int count, BaselineClock clock = BaselineClock::Wall) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &detail::answerAtOnce;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VzBenchBaselinePeer";
    RegisterClassExW(&wc); // a second registration fails harmlessly
    HWND from = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                wc.hInstance, nullptr);
    HWND to = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              wc.hInstance, nullptr);
    FlashCallNotification note{};
    note.header.hwndFrom = from;
    note.header.code = kFlashCallNotifyCode;
    note.request = L"bench";
    LRESULT sum = 0;
    const double start = detail::clockSeconds(clock);
    for (int i = 0; i < count; ++i) {
        sum += SendMessageW(to, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
    }
    const double seconds = detail::clockSeconds(clock) - start;
    if (from) {
        DestroyWindow(from);
    }
    if (to) {
        DestroyWindow(to);
    }
    return from && to && sum == count && seconds > 0 ? count / seconds : 0.0;
}

} // namespace vz::test
