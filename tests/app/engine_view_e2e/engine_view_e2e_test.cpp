// The packed runtime in engine mode, seen and touched: a movie compiled by Haxe draws known
// colours at known places, a button and a strip of white at half coverage; the screen, read back
// where the form shows its player, has those colours there (for a transparent form the strip
// blends with what is behind it, a backdrop of this test), and a click injected at the drawn
// button makes the movie call the runtime (exitWithCode 61; a click that lands elsewhere on the
// stage exits with 62); a key pressed before it reaches the movie's key listener with its
// character (63 when no key came, 64 for another key or character).
#include "platform/win_handles.h"
#include "tests/support/runtime_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace vz::test {
namespace {

// The transcript's lines about the engine and the movie's load (its calls are long and many).
std::string transcriptText(const RuntimeProcess& app) {
    std::string all;
    std::ifstream in(app.transcriptPath());
    for (std::string line; std::getline(in, line);) {
        if (line.find("\"ev\":\"engine") != std::string::npos ||
            line.find("\"ev\":\"load") != std::string::npos ||
            line.find("\"ev\":\"input") != std::string::npos) {
            all += line + "\n";
        }
    }
    return all;
}

constexpr wchar_t kPlayerWindowClass[] = L"VzPlayerHostWindow";

BOOL CALLBACK findPlayerChild(HWND w, LPARAM p) {
    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 64);
    if (std::wstring(cls) == kPlayerWindowClass) {
        *reinterpret_cast<HWND*>(p) = w;
        return FALSE;
    }
    return TRUE;
}

// A windowed form's player is a child of the form; a transparent form's a pop-up of the process.
HWND playerWindowOf(const RuntimeProcess& app, HWND form) {
    HWND player = nullptr;
    EnumChildWindows(form, findPlayerChild, reinterpret_cast<LPARAM>(&player));
    if (!player) {
        const auto popups = windowsOf(app.id(), kPlayerWindowClass, true);
        player = popups.empty() ? nullptr : popups.front();
    }
    return player;
}

COLORREF screenPixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    const COLORREF c = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return c;
}

std::string rgbText(COLORREF c) {
    char text[32];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

bool closeTo(COLORREF a, uint32_t rgb) {
    constexpr int kTolerance = 12;
    return std::abs(GetRValue(a) - static_cast<int>((rgb >> 16) & 0xFF)) <= kTolerance &&
           std::abs(GetGValue(a) - static_cast<int>((rgb >> 8) & 0xFF)) <= kTolerance &&
           std::abs(GetBValue(a) - static_cast<int>(rgb & 0xFF)) <= kTolerance;
}

void mouseAt(int x, int y, DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
    SendInput(1, &input, sizeof(INPUT));
}

void click(int x, int y) {
    mouseAt(x - 5, y - 5, 0);
    Sleep(100);
    mouseAt(x, y, 0);
    Sleep(100);
    mouseAt(x, y, MOUSEEVENTF_LEFTDOWN);
    Sleep(50);
    mouseAt(x, y, MOUSEEVENTF_LEFTUP);
}

void pressKey(WORD key) {
    INPUT inputs[2]{};
    inputs[0].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = key;
    inputs[1] = inputs[0];
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
}

void pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&message);
    }
}

// A solid green window of the test's, behind where the form opens (at 40, 40).
class Backdrop {
public:
    Backdrop() {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = brush_.get();
        wc.lpszClassName = L"VzTestEngineBackdrop";
        RegisterClassExW(&wc);
        window_.reset(CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0,
                                      500, 400, nullptr, nullptr, wc.hInstance, nullptr));
        pump();
    }
    ~Backdrop() {
        window_.reset();
        UnregisterClassW(L"VzTestEngineBackdrop", GetModuleHandleW(nullptr));
    }
    Backdrop(const Backdrop&) = delete;
    Backdrop& operator=(const Backdrop&) = delete;

private:
    UniqueBrush brush_{CreateSolidBrush(RGB(0, 255, 0))};
    UniqueWindow window_;
};

// Where the movie drew what (the player's client coordinates), and the colour the screen shows
// there in a windowed form (the movie's background 0x204080 under the strip) and in a transparent
// one. Through the strip a transparent form shows white at half coverage over what is behind it:
// the green backdrop where the layer is blended with the desktop, black where Wine shows layered
// windows unblended; both keep red and blue at half, which an opaque or a see-through layer does not.
struct Probe {
    const char* what;
    int x;
    int y;
    uint32_t windowed;
    uint32_t transparent;
    bool overBackdrop = false; // transparent: green anywhere from the strip's own to the backdrop's
};
constexpr Probe kProbes[] = {
    {"red rectangle", 60, 50, 0xE02020, 0xE02020},
    {"red's corner", 21, 21, 0xE02020, 0xE02020},
    {"green rectangle", 190, 50, 0x20C040, 0x20C040},
    {"button", 160, 155, 0xF0C000, 0xF0C000},
    {"stage", 150, 100, 0x204080, 0x204080},
    {"stage, right of the red", 110, 30, 0x204080, 0x204080},
    {"stage's bottom left", 5, 230, 0x204080, 0x204080},
    {"half-white strip", 260, 100, 0x90A0C0, 0x808080, true},
};

bool shows(COLORREF c, const Probe& p, bool transparent) {
    if (!transparent) {
        return closeTo(c, p.windowed);
    }
    if (p.overBackdrop) {
        const COLORREF noGreen = RGB(GetRValue(c), 0x80, GetBValue(c));
        return closeTo(noGreen, p.transparent) && GetGValue(c) >= 0x80 - 12;
    }
    return closeTo(c, p.transparent);
}

struct FormCase {
    const char* name;
    const wchar_t* app;
    bool transparent;
};

// Catches frames that never reach the form, a picture painted at another place or scale, colours
// swapped (RGB against BGR), the stand-in's stage shown instead of the movie, a transparent form
// that loses the movie's alpha (or paints an opaque background), and input that does not reach
// the movie or lands at other coordinates than the player's client pixels.
// Until every probe shows (bounded: the engine starts a browser and the movie); "" when they
// do, else what the screen showed.
std::string waitForProbes(const RuntimeProcess& app, POINT origin, bool transparent) {
    std::string seen;
    for (int attempt = 0; attempt < 600 && app.running(); ++attempt) {
        pump();
        bool all = true;
        seen.clear();
        for (const Probe& p : kProbes) {
            const COLORREF c = screenPixel(origin.x + p.x, origin.y + p.y);
            seen += std::string(p.what) + " " + rgbText(c) + "; ";
            all = all && shows(c, p, transparent);
        }
        if (all) {
            return {};
        }
        Sleep(100);
    }
    return seen.empty() ? "the runtime ended" : seen;
}

void showsThePictureAndTakesAClick(const FormCase& form) {
    ASSERT_NE(::GetEnvironmentVariableW(L"VZ_PLAYER_ENGINE_ADDRESS", nullptr, 0), 0u);
    ::SetEnvironmentVariableW(L"VZ_PLAYER_ENGINE", L"ruffle");
    Backdrop backdrop;
    RuntimeProcess app(packedApp(form.app));
    ASSERT_TRUE(app.started());
    HWND main = app.waitForForm(L"Engine view e2e", 60000);
    ASSERT_NE(main, nullptr) << transcriptText(app);
    HWND player = playerWindowOf(app, main);
    ASSERT_NE(player, nullptr);
    POINT origin{0, 0};
    ClientToScreen(player, &origin);

    const std::string seen = waitForProbes(app, origin, form.transparent);
    const bool all = seen.empty();
    const std::string transcript = transcriptText(app);
    RECT formRect{}, playerRect{};
    GetWindowRect(main, &formRect);
    GetWindowRect(player, &playerRect);
    ASSERT_TRUE(all) << seen << "\nform " << formRect.left << "," << formRect.top << " player "
                     << playerRect.left << "," << playerRect.top << "-" << playerRect.right << ","
                     << playerRect.bottom << " origin " << origin.x << "," << origin.y << "\n"
                     << transcript;
    EXPECT_NE(transcript.find("\"what\":\"picture\",\"seq\""), std::string::npos) << transcript;

    // A click on the green rectangle gives the player the keyboard; K goes to the movie; a click
    // at the drawn button makes the movie's handler end the process with its code.
    // The movie turns the green rectangle purple when the key came: pressed again until then (the
    // form may take a moment to become the active window).
    click(origin.x + 190, origin.y + 50);
    bool keySeen = false;
    for (int press = 0; press < 20 && !keySeen && app.running(); ++press) {
        pressKey('K');
        for (int i = 0; i < 10 && !keySeen; ++i) {
            pump();
            Sleep(50);
            keySeen = closeTo(screenPixel(origin.x + 190, origin.y + 50), 0x8020C0);
        }
    }
    EXPECT_TRUE(keySeen) << transcriptText(app);
    click(origin.x + 160, origin.y + 155);
    std::optional<DWORD> code;
    for (int i = 0; i < 600 && !code; ++i) {
        pump();
        code = app.waitForExit(100);
    }
    const std::string after = transcriptText(app);
    ASSERT_TRUE(code) << after;
    EXPECT_EQ(*code, 61u) << after;
}

TEST(EngineViewE2e, WindowedFormShowsTheMoviesPictureAndAClickReachesItsButton) {
    showsThePictureAndTakesAClick(FormCase{"windowed", L"engine_view", false});
}

TEST(EngineViewE2e, TransparentFormShowsTheMoviesPictureAndAClickReachesItsButton) {
    showsThePictureAndTakesAClick(FormCase{"transparent", L"engine_view_transparent", true});
}

// Stops this run's engine (VZ_ENGINE_PID, from with_engine.sh) with the shell's kill, run
// natively (Wine starts a Linux program given by its Z: path); "" when it was started, else why not.
std::string stopEngine() {
    wchar_t pid[32] = {};
    if (GetEnvironmentVariableW(L"VZ_ENGINE_PID", pid, 32) == 0) {
        return "no VZ_ENGINE_PID";
    }
    std::wstring line = L"\"Z:\\bin\\sh\" -c \"kill " + std::wstring(pid) + L"\"";
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(L"Z:\\bin\\sh", buffer.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &info)) {
        return "CreateProcess failed (" + std::to_string(GetLastError()) + ")";
    }
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    return ""; // Wine gives no waitable handle of a native process: the transcript tells the end
}

// Last, as it ends the engine the tests above use. Catches a form that loses its picture (or the
// runtime that ends) when the engine stops mid-run, and a transcript that does not say so.
TEST(EngineViewE2eLast, EngineThatStopsLeavesTheLastPictureAndTheRuntimeRunning) {
    ASSERT_NE(::GetEnvironmentVariableW(L"VZ_PLAYER_ENGINE_ADDRESS", nullptr, 0), 0u);
    ::SetEnvironmentVariableW(L"VZ_PLAYER_ENGINE", L"ruffle");
    Backdrop backdrop;
    RuntimeProcess app(packedApp(L"engine_view"));
    ASSERT_TRUE(app.started());
    HWND main = app.waitForForm(L"Engine view e2e", 60000);
    ASSERT_NE(main, nullptr) << transcriptText(app);
    HWND player = playerWindowOf(app, main);
    ASSERT_NE(player, nullptr);
    POINT origin{0, 0};
    ClientToScreen(player, &origin);
    ASSERT_EQ(waitForProbes(app, origin, false), "") << transcriptText(app);

    ASSERT_EQ(stopEngine(), "");
    std::string transcript;
    for (int i = 0; i < 300; ++i) {
        pump();
        transcript = transcriptText(app);
        if (transcript.find("\"what\":\"failed\"") != std::string::npos) {
            break;
        }
        Sleep(100);
    }
    EXPECT_NE(transcript.find("\"picture\":\"kept\""), std::string::npos) << transcript;
    ASSERT_TRUE(app.running()) << transcript;
    // Painted anew from the picture it kept.
    RedrawWindow(player, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(300);
    EXPECT_EQ(waitForProbes(app, origin, false), "") << transcript;
    // The runtime still answers: its form closes as asked.
    PostMessageW(main, WM_CLOSE, 0, 0);
    std::optional<DWORD> code;
    for (int i = 0; i < 300 && !code; ++i) {
        pump();
        code = app.waitForExit(100);
    }
    EXPECT_TRUE(code) << transcriptText(app);
}

} // namespace
} // namespace vz::test
