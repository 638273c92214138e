// Screensaver mode: the command line Windows gives a screen saver, the preview inside the
// settings dialog, and the end of a running screen saver on input.
#include "app/runtime_app.h"
#include "app/screensaver_arguments.h"
#include "platform/trace.h"

#include <shellapi.h>

namespace vz {

namespace {

constexpr UINT kPreviewWatchMs = 250;

std::vector<std::wstring> commandLineArguments() {
    int count = 0;
    const UniqueArgumentList list(CommandLineToArgvW(GetCommandLineW(), &count));
    std::vector<std::wstring> arguments;
    for (int i = 1; list && i < count; ++i) {
        arguments.emplace_back(list.get()[i]);
    }
    return arguments;
}

HWND windowFromNumber(std::uint64_t number) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(number));
}

} // namespace

RuntimeApp::ScreensaverStart RuntimeApp::startScreensaver() {
    const ScreensaverCommand command = parseScreensaverArguments(commandLineArguments());
    switch (command.action) {
    case ScreensaverAction::Run:
        screensaverRunning_ = true;
        // The cursor stays hidden while the screen saver runs (the count is this thread's).
        ShowCursor(FALSE);
        return ScreensaverStart::Continue;
    case ScreensaverAction::Preview: {
        HWND parent = windowFromNumber(command.window);
        if (!IsWindow(parent)) {
            VZ_TRACE_ERROR(L"start-up: the preview window does not exist", 0);
            return ScreensaverStart::Refused;
        }
        previewParent_ = parent;
        // The preview ends with the settings dialog: its window is watched from the message loop.
        if (!SetTimer(nullptr, 0, kPreviewWatchMs, &RuntimeApp::watchPreviewParent)) {
            VZ_TRACE_LAST_ERROR(L"start-up: watch the preview window");
            return ScreensaverStart::Refused;
        }
        return ScreensaverStart::Continue;
    }
    case ScreensaverAction::Configure: {
        HWND owner = windowFromNumber(command.window);
        MessageBoxW(IsWindow(owner) ? owner : nullptr, L"This screen saver has no options that you can set.",
                    settings_.title.c_str(), MB_OK | MB_ICONINFORMATION);
        return ScreensaverStart::Finished;
    }
    case ScreensaverAction::Invalid:
        break;
    }
    VZ_TRACE_ERROR(L"start-up: screen saver arguments not understood", 0);
    return ScreensaverStart::Refused;
}

void CALLBACK RuntimeApp::watchPreviewParent(HWND, UINT, UINT_PTR, DWORD) {
    RuntimeApp& app = instance();
    // The timer keeps running: each tick is a message after which the loop sees the request.
    if (!IsWindow(app.previewParent_) && app.mainForm_) {
        app.mainForm_->closeOrQuit();
    }
}

void RuntimeApp::screensaverInputEnds() {
    // Only a running screen saver ends; a preview leaves input to the settings dialog.
    if (screensaverRunning_ && mainForm_) {
        mainForm_->closeOrQuit();
    }
}

} // namespace vz
