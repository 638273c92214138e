// A test form for the player host's tests and benchmark: the player control from resource
// BIN 135, a plain top-level "form" window that records the call notifications it receives and
// answers them, the tests' movie, and the control's transcript file.
#pragma once

#include "platform/json_text.h"
#include "platform/win_handles.h"
#include "playerhost/activex_player_host.h"
#include "tests/support/fake_swf.h"
#include "tests/support/message_pump.h"
#include "tests/support/pe_resources.h"

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vz::test {

// A stand-in form window: records each WM_NOTIFY 5114 request and answers it with `answer`
// (or with what `answerFor` returns) through its player host's set-return-value operation.
class TestForm {
public:
    TestForm(int x = 40, int y = 40, int width = 320, int height = 240) {
        static const wchar_t* cls = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = &TestForm::proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"VzTestForm";
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
            RegisterClassExW(&wc);
            return L"VzTestForm";
        }();
        // Shown without activation: under Wine without a window manager, destroying a window that
        // was activated waits two seconds for a withdrawal that never comes.
        window = CreateWindowExW(0, cls, L"test form", WS_POPUP | WS_CLIPCHILDREN, x, y, width, height,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), this);
        if (window) {
            ShowWindow(window, SW_SHOWNOACTIVATE);
        }
    }
    ~TestForm() {
        if (window) {
            DestroyWindow(window);
        }
    }
    TestForm(const TestForm&) = delete;
    TestForm& operator=(const TestForm&) = delete;

    HWND window = nullptr;
    // Answers the calls; without it the form answers none.
    PlayerHost* host = nullptr;
    std::vector<std::wstring> requests;
    std::vector<HWND> senders;
    std::wstring answer = L"<string>world</string>";
    // nullopt: the form does not answer at all.
    std::function<std::optional<std::wstring>(const std::wstring&)> answerFor;
    bool answered = true;
    int otherNotifications = 0;

private:
    static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_NCCREATE) {
            SetWindowLongPtrW(
                w, GWLP_USERDATA,
                reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
        }
        auto* self = reinterpret_cast<TestForm*>(GetWindowLongPtrW(w, GWLP_USERDATA));
        if (self && m == WM_NOTIFY) {
            const auto* header = reinterpret_cast<const NMHDR*>(lp);
            if (header->code != kFlashCallNotifyCode) {
                ++self->otherNotifications;
                return 0;
            }
            const auto* note = reinterpret_cast<const FlashCallNotification*>(lp);
            self->requests.emplace_back(note->request);
            self->senders.push_back(header->hwndFrom);
            const std::optional<std::wstring> reply =
                self->answerFor ? self->answerFor(note->request) : std::optional<std::wstring>(self->answer);
            if (reply) {
                self->answered =
                    self->host && self->host->setReturnValue(header->hwndFrom, *reply) && self->answered;
            }
            return 1;
        }
        if (m == WM_NCDESTROY && self) {
            self->window = nullptr;
        }
        return DefWindowProcW(w, m, wp, lp);
    }
};

// The movie of the player host's tests: three frames on a black stage (tests/support/fake_swf.h).
inline MovieRecipe hostMovie() {
    MovieRecipe recipe;
    recipe.frames = 3;
    recipe.background = 0x000000;
    return recipe;
}

// The control's transcript: a file named by VZ_PLAYER_TRANSCRIPT, which must be set before the
// first control is created. `fresh()` returns what was appended since the last call.
class TranscriptFile {
public:
    TranscriptFile() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        path_ = std::wstring(temp) + L"vz-playerhost-transcript-" + std::to_wstring(GetCurrentProcessId()) +
                L".jsonl";
        DeleteFileW(path_.c_str());
        SetEnvironmentVariableW(L"VZ_PLAYER_TRANSCRIPT", path_.c_str());
    }
    ~TranscriptFile() {
        SetEnvironmentVariableW(L"VZ_PLAYER_TRANSCRIPT", nullptr);
        DeleteFileW(path_.c_str());
    }
    std::string all() const {
        std::string text;
        UniqueFile file(CreateFileW(path_.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
        if (!file) {
            return text;
        }
        char buffer[65536];
        DWORD got = 0;
        while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
            text.append(buffer, got);
        }
        return text;
    }
    std::string fresh() {
        std::string text = all();
        std::string out = text.size() > seen_ ? text.substr(seen_) : std::string();
        seen_ = text.size();
        return out;
    }

private:
    std::wstring path_;
    std::size_t seen_ = 0;
};

// A JSON string literal, as the transcript writes it (quotes, backslashes and controls escaped).
// The transcript's JSON form of a text, written by the same escaper the player uses.
inline std::string jsonString(const std::string& text) {
    return vz::jsonQuoted(text);
}

inline std::unique_ptr<ActiveXPlayerHost> loadHostFromResource() {
    const auto bytes = resourceCopy(135);
    if (bytes.empty()) {
        return nullptr;
    }
    return ActiveXPlayerHost::load(bytes.data(), bytes.size());
}

} // namespace vz::test
