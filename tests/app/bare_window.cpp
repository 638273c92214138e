// The baselines of the start-up benchmark: a bare Win32 program that creates one window and exits
// as soon as the window is shown. Started with the argument "ole" it first initialises OLE and
// loads the system libraries the runtime imports, so that what is left between it and the
// runtime is the runtime's own work.
#include <windows.h>

#include <ole2.h>

#include <cwchar>

namespace {

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SHOWWINDOW && wParam) {
        PostQuitMessage(0);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The runtime's imports (objdump -p on the shipped runtime), kernel32 and the C library aside.
constexpr const wchar_t* kRuntimeLibraries[] = {L"comctl32.dll", L"gdi32.dll",   L"ole32.dll",
                                                L"oleaut32.dll", L"shell32.dll", L"shlwapi.dll",
                                                L"user32.dll",   L"winmm.dll"};

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    const bool ole = commandLine != nullptr && std::wcsstr(commandLine, L"ole") != nullptr;
    if (ole) {
        for (const wchar_t* name : kRuntimeLibraries) {
            LoadLibraryW(name);
        }
        if (FAILED(OleInitialize(nullptr))) {
            return 1;
        }
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"VzBareWindow";
    RegisterClassExW(&wc);
    CreateWindowExW(0, L"VzBareWindow", L"bare", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                    nullptr, instance, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        DispatchMessageW(&msg);
    }
    if (ole) {
        OleUninitialize();
    }
    return 0;
}
