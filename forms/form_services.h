// What a form asks of the application that owns it. `RuntimeApp` implements it; tests give a
// fake. Everything runs on the user-interface thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

class ApplicationMenus;
class FormInterface;

class FormServices {
public:
    virtual ~FormServices() = default;

    // The invisible owner of the main form, or null when the main form has a taskbar button.
    virtual HWND hiddenOwnerWindow() = 0;
    // Kiosk run mode: the main form is created full screen.
    virtual bool kioskMode() = 0;
    // Screensaver run mode: the player windows apply the screensaver input rules.
    virtual bool screensaverMode() = 0;
    // Shows the splash screen and waits for it; called while the main form is created.
    virtual void showSplash() = 0;
    // The working directory: base of movies and of the resource request handler.
    virtual std::wstring workingDirectory() = 0;
    // The bridge movie (resource BIN 137) for movies of version 8 and earlier; empty if missing.
    virtual std::vector<std::uint8_t> bridgeMovie() = 0;
    // Application-wide menu mode texts; the references stay valid for the application's life.
    virtual std::wstring& appTrayMenuMode() = 0;
    virtual std::wstring& appContextMenuMode() = 0;
    // A closed form is no longer reachable by movies.
    virtual void removeFormFromRegistry(std::int32_t formId) = 0;
    // The windows of every form of the application, in creation order.
    virtual std::vector<HWND> allFormWindows() = 0;
    // The modal result kept for `showModal`.
    virtual void clearModalResult() = 0;
    virtual std::wstring modalResult() = 0;
    // Answers a script call from the form's movie: the full answer text for the player
    // ("<string>...</string>"), or nothing when no bridge is there to answer it.
    virtual std::optional<std::wstring> handleFlashCall(FormInterface& form, std::wstring_view request) = 0;
    // The main form's window is being destroyed: the module registry shuts down.
    virtual void mainWindowDestroyed() = 0;
    // A screen saver started to run (not a preview): its main form covers every monitor, stays
    // on top and shows no taskbar button.
    virtual bool screensaverCoversScreen() { return false; }
    // Input that the screensaver options count: a running screen saver ends, a preview ignores it.
    virtual void screensaverInputEnds() {}
    // The application's tray and context menus and tray icon; null where there are none (the
    // menu and tray slots then do nothing beyond the form's own main menu).
    virtual ApplicationMenus* applicationMenus() { return nullptr; }
    // The application's minimise operation, which the system minimise command of every form
    // window runs with that form's id.
    virtual void minimizeApplication(std::int32_t formId) = 0;
};

} // namespace vz
