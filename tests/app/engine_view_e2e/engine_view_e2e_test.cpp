// The packed runtime in engine mode, seen and touched: a movie compiled by Haxe draws known
// colours at known places and a button; the screen, read back where the form shows its player,
// has those colours there, and a click injected at the drawn button makes the movie call the
// runtime (exitWithCode 61; a click that lands elsewhere on the stage exits with 62).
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
            line.find("\"ev\":\"load") != std::string::npos) {
            all += line + "\n";
        }
    }
    return all;
}

BOOL CALLBACK findPlayerWindow(HWND w, LPARAM p) {
    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 64);
    if (std::wstring(cls) == L"VzPlayerHostWindow") {
        *reinterpret_cast<HWND*>(p) = w;
        return FALSE;
    }
    return TRUE;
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

// Where the movie drew what (stage pixels, the player's client coordinates).
struct Probe {
    const char* what;
    int x;
    int y;
    uint32_t rgb;
};
constexpr Probe kProbes[] = {
    {"red rectangle", 60, 50, 0xE02020},
    {"green rectangle", 240, 50, 0x20C040},
    {"button", 160, 155, 0xF0C000},
    {"stage", 150, 100, 0x204080},
    {"stage, right of the red", 110, 30, 0x204080},
    {"red's corner", 21, 21, 0xE02020},
};

// Catches frames that never reach the form, a picture painted at another place or scale, colours
// swapped (RGB against BGR), the stand-in's stage shown instead of the movie, and input that does
// not reach the movie or lands at other coordinates than the player's client pixels.
TEST(EngineViewE2e, FormShowsTheMoviesPictureAndAClickReachesItsButton) {
    ASSERT_NE(::GetEnvironmentVariableW(L"VZ_PLAYER_ENGINE_ADDRESS", nullptr, 0), 0u);
    ::SetEnvironmentVariableW(L"VZ_PLAYER_ENGINE", L"ruffle");
    RuntimeProcess app(packedApp(L"engine_view"));
    ASSERT_TRUE(app.started());
    HWND form = app.waitForForm(L"Engine view e2e", 60000);
    ASSERT_NE(form, nullptr) << transcriptText(app);
    HWND player = nullptr;
    EnumChildWindows(form, findPlayerWindow, reinterpret_cast<LPARAM>(&player));
    ASSERT_NE(player, nullptr);
    POINT origin{0, 0};
    ClientToScreen(player, &origin);

    // The engine starts a browser and the movie: wait (bounded) until every probe shows.
    std::string seen;
    bool all = false;
    for (int attempt = 0; attempt < 1200 && !all && app.running(); ++attempt) {
        all = true;
        seen.clear();
        for (const Probe& p : kProbes) {
            const COLORREF c = screenPixel(origin.x + p.x, origin.y + p.y);
            seen += std::string(p.what) + " " + rgbText(c) + "; ";
            all = all && closeTo(c, p.rgb);
        }
        if (!all) {
            Sleep(100);
        }
    }
    const std::string transcript = transcriptText(app);
    ASSERT_TRUE(all) << seen << "\n" << transcript;
    EXPECT_NE(transcript.find("\"what\":\"picture\",\"seq\""), std::string::npos) << transcript;

    // A click at the drawn button: the movie's handler ends the process with its code.
    const int bx = origin.x + 160;
    const int by = origin.y + 155;
    mouseAt(bx - 5, by - 5, 0);
    Sleep(100);
    mouseAt(bx, by, 0);
    Sleep(100);
    mouseAt(bx, by, MOUSEEVENTF_LEFTDOWN);
    Sleep(50);
    mouseAt(bx, by, MOUSEEVENTF_LEFTUP);
    const auto code = app.waitForExit(60000);
    const std::string after = transcriptText(app);
    ASSERT_TRUE(code) << after;
    EXPECT_EQ(*code, 61u) << after;
}

} // namespace
} // namespace vz::test
