// A PlayerHost that makes plain windows and records what the form asks of the player, and a
// FormServices with settable answers: enough to run real forms without the player control.
#pragma once

#include "forms/form_services.h"
#include "platform/player_host.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vz::test {

class FakePlayerHost final : public PlayerHost {
public:
    std::vector<std::wstring> calls;
    // The mouse button messages that reached the player's own window procedure (the window the
    // form subclasses), in order: what the form's button handling passed on.
    std::vector<UINT> buttonsSeen;
    std::map<HWND, int> alpha;
    bool transparency = true;
    bool failCreate = false;
    bool baseSucceeds = true;
    std::wstring base;
    std::wstring movie;
    std::size_t memoryMovieSize = 0;
    SharedBytes memoryMovie;
    std::wstring scale;
    std::int32_t background = -1;
    std::wstring flashVars;
    PlayerResourceHandler handler;

    bool transparencyAvailable() override { return transparency; }
    HWND createWindowedPlayer(HWND formWindow, const RECT& r) override {
        if (failCreate) {
            return nullptr;
        }
        HWND player = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, r.left,
                                      r.top, r.right - r.left, r.bottom - r.top, formWindow, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
        CreateWindowExW(0, inputWindowClass(), L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, player, nullptr,
                        GetModuleHandleW(nullptr), this);
        return player;
    }
    HWND createTransparentPlayer(HWND formWindow, int x, int y, int w, int h) override {
        if (failCreate) {
            return nullptr;
        }
        return CreateWindowExW(WS_EX_LAYERED, inputWindowClass(), L"", WS_POPUP, x, y, w, h, formWindow,
                               nullptr, GetModuleHandleW(nullptr), this);
    }
    void destroyPlayer(HWND player) override {
        calls.push_back(L"destroy");
        if (IsWindow(player)) {
            DestroyWindow(player);
        }
    }
    HWND innerWindow(HWND player) override { return GetWindow(player, GW_CHILD); }
    void setResourceHandler(HWND, PlayerResourceHandler h) override { handler = std::move(h); }
    bool putMovieFromMemory(HWND, SharedBytes movie) override {
        calls.push_back(L"movieFromMemory");
        memoryMovieSize = movie ? static_cast<std::size_t>(movie->size()) : 0;
        memoryMovie = std::move(movie);
        return true;
    }
    bool putMovie(HWND, const std::wstring& path) override {
        calls.push_back(L"movie");
        movie = path;
        return true;
    }
    bool putBase(HWND, const std::wstring& folder) override {
        calls.push_back(L"base");
        base = folder;
        return baseSucceeds;
    }
    bool putScale(HWND, const std::wstring& s) override {
        calls.push_back(L"scale");
        scale = s;
        return true;
    }
    bool putBackgroundColor(HWND, std::int32_t c) override {
        calls.push_back(L"background");
        background = c;
        return true;
    }
    bool putFlashVars(HWND, const std::wstring& v) override {
        calls.push_back(L"flashVars");
        flashVars = v;
        return true;
    }
    bool putWMode(HWND, const std::wstring& mode) override {
        calls.push_back(L"wmode:" + mode);
        return true;
    }
    bool putStandardMenu(HWND, bool) override {
        calls.push_back(L"menu");
        return true;
    }
    // Runs inside each SetVariable, as a movie's handler runs inside a delivery.
    std::function<void(const std::wstring& name, const std::wstring& value)> onSetVariable;
    bool setVariable(HWND, const std::wstring& n, const std::wstring& v) override {
        calls.push_back(L"set:" + n + L"=" + v);
        if (onSetVariable) {
            onSetVariable(n, v);
        }
        return n != L"refuse";
    }
    std::optional<std::wstring> getVariable(HWND, const std::wstring& n) override {
        if (n == L"missing") {
            return std::nullopt;
        }
        return L"value of " + n;
    }
    std::optional<std::wstring> callFunction(HWND, const std::wstring& request) override {
        calls.push_back(L"call:" + request);
        return L"";
    }
    bool setReturnValue(HWND, const std::wstring& answer) override {
        calls.push_back(L"return:" + answer);
        return true;
    }
    bool setLayerAlpha(HWND p, int a) override {
        alpha[p] = a;
        return true;
    }
    int layerAlpha(HWND p) override { return alpha[p]; }
    bool stop(HWND) override {
        calls.push_back(L"stop");
        return true;
    }
    bool gotoFrame(HWND, std::int32_t f) override {
        calls.push_back(L"frame:" + std::to_wstring(f));
        return true;
    }
    bool gotoLabel(HWND, const std::wstring& t, const std::wstring& l) override {
        calls.push_back(L"label:" + t + L":" + l);
        return true;
    }
    bool loadMovie(HWND, std::int32_t level, const std::wstring& url) override {
        calls.push_back(L"load:" + std::to_wstring(level) + L":" + url);
        return true;
    }
    bool setScaleMode(HWND, std::int32_t) override { return false; }
    bool setAlignMode(HWND, std::int32_t) override { return true; }
    bool setBackgroundColorText(HWND, const std::wstring& c) override {
        calls.push_back(L"bgtext:" + c);
        return true;
    }

private:
    // The class of the window that takes the player's input (the inner window of a windowed
    // player, a transparent player's pop-up): it records the buttons that reach it.
    static const wchar_t* inputWindowClass() {
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &inputWindowProc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            wc.lpszClassName = L"VzFakePlayerInput";
            return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
        }();
        (void)registered;
        return L"VzFakePlayerInput";
    }
    static LRESULT CALLBACK inputWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        } else if (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK) {
            if (auto* self = reinterpret_cast<FakePlayerHost*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
                self->buttonsSeen.push_back(message);
            }
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

class FakeServices final : public FormServices {
public:
    HWND hiddenOwner = nullptr;
    bool kiosk = false;
    bool screensaver = false;
    int splashCount = 0;
    std::wstring cwd = L"C:\\app";
    std::vector<std::uint8_t> bridge;
    std::wstring trayMode = L"function";
    std::wstring contextMode = L"function";
    std::vector<std::int32_t> removed;
    std::vector<HWND> windows;
    std::wstring modal;
    int modalCleared = 0;
    std::optional<std::wstring> answer;
    std::vector<std::wstring> requests;
    int mainDestroyed = 0;
    // The application's tray and context menus, when the test gives them.
    ApplicationMenus* menus = nullptr;

    HWND hiddenOwnerWindow() override { return hiddenOwner; }
    bool screensaverMode() override { return screensaver; }
    bool kioskMode() override { return kiosk; }
    void showSplash() override { ++splashCount; }
    std::wstring workingDirectory() override { return cwd; }
    std::vector<std::uint8_t> bridgeMovie() override { return bridge; }
    std::wstring& appTrayMenuMode() override { return trayMode; }
    std::wstring& appContextMenuMode() override { return contextMode; }
    void removeFormFromRegistry(std::int32_t id) override { removed.push_back(id); }
    std::vector<HWND> allFormWindows() override { return windows; }
    void clearModalResult() override {
        ++modalCleared;
        modal.clear();
    }
    std::wstring modalResult() override { return modal; }
    // Runs inside each script call, as the method a movie called runs inside its call.
    std::function<void(FormInterface& form)> onFlashCall;
    std::optional<std::wstring> handleFlashCall(FormInterface& form, std::wstring_view request) override {
        requests.emplace_back(request);
        if (onFlashCall) {
            onFlashCall(form);
        }
        return answer;
    }
    // Runs when the main form's window goes, as the application's shutdown of the modules does.
    std::function<void()> onMainWindowDestroyed;
    void mainWindowDestroyed() override {
        ++mainDestroyed;
        if (onMainWindowDestroyed) {
            onMainWindowDestroyed();
        }
    }
    // Screensaver mode: whether the main form covers the screen, and the input counted to end it.
    bool coversScreen = false;
    int screensaverEnds = 0;
    bool screensaverCoversScreen() override { return coversScreen; }
    void screensaverInputEnds() override { ++screensaverEnds; }
    ApplicationMenus* applicationMenus() override { return menus; }
    // Records the form id; the application's own operation is tested through the runtime.
    std::vector<std::int32_t> minimized;
    // Runs inside the operation, as the application's own minimise does.
    std::function<void(std::int32_t formId)> onMinimize;
    void minimizeApplication(std::int32_t formId) override {
        minimized.push_back(formId);
        if (onMinimize) {
            onMinimize(formId);
        }
    }
};

} // namespace vz::test
