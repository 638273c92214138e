// The application object: reads the project, creates the forms, runs the message loop and
// cleans up. One per process, reached through instance().
#pragma once

#include "app/form_table.h"
#include "app/plugin_delivery_host.h"
#include "app/session_end_window.h"
#include "container/project_settings.h"
#include "forms/application_menus.h"
#include "forms/display_mode_manager.h"
#include "forms/form.h"
#include "forms/form_services.h"
#include "forms/splash_screen.h"
#include "modules/builtin/lock_library.h"
#include "platform/com_ptr.h"
#include "platform/win_handles.h"

#include <shellapi.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vz {

// The project's run mode, as the settings code it; any other number is an ordinary application.
enum class RunMode : std::int32_t {
    Application = 0,
    Screensaver = 1,
    Kiosk = 2,
};
RunMode runModeFromCode(std::int32_t code) noexcept;

// Exit code of a failed start-up.
inline constexpr int kStartUpFailedExitCode = -1;
// Name of the container file read from the working directory when the executable has none.
inline constexpr wchar_t kFallbackContainerName[] = L"~~~~,~q5.exe";

class ActiveXPlayerHost;

class RuntimeApp final : public FormServices {
public:
    static RuntimeApp& instance();

    RuntimeApp();
    ~RuntimeApp() override;
    RuntimeApp(const RuntimeApp&) = delete;
    RuntimeApp& operator=(const RuntimeApp&) = delete;

    // Reads the project, loads the player control, asks for the password, prepares the temporary
    // folder and the plug-ins, registers the built-in modules and creates the forms; false ends
    // the process with kStartUpFailedExitCode.
    bool startUp(HINSTANCE instance);
    // Dispatches messages until the main form asks to end (or there is no main form).
    void runMessageLoop();
    // Removes the tray icon, destroys the forms, unloads the player host and the kiosk lock
    // library (restoring what it locked) and removes the temporary folder. Safe to call more
    // than once.
    void cleanUp();
    // The user's session ends: the clean-up runs and the process ends with its exit code, at
    // once, wherever the user-interface thread was (the system would end it anyway).
    [[noreturn]] void endSession();

    // Operations other parts call.
    void requestExit(std::int32_t code);
    void closeMainForm();
    const std::wstring& title() const noexcept { return title_; }
    void setTitle(const std::wstring& title);
    std::wstring globalVariable(const std::wstring& name) const;
    std::wstring secureVariable(const std::wstring& name) const;
    std::int32_t formCount() const noexcept { return nextFormId_; }
    // The run mode's code (1 screensaver, 2 kiosk, else 0), as scripts and the window procedures see it.
    int runMode() const noexcept { return static_cast<int>(runMode_); }
    void recordExtractedFile(const std::wstring& path) { extractedFiles_.push_back(path); }

    int exitCode() const noexcept { return exitCode_; }
    Form* mainForm() const noexcept { return mainForm_; }
    // Every form in creation order, closed ones included until the message loop discards them.
    std::vector<Form*> forms() const { return formTable_.all(); }
    const std::wstring& tempFolder() const noexcept { return tempFolder_; }
    const std::vector<std::wstring>& extractedFiles() const noexcept { return extractedFiles_; }
    const container::ProjectSettings& settings() const noexcept { return settings_; }
    HINSTANCE instanceHandle() const noexcept { return instance_; }
    // Makes this application the built-in modules' host, then registers the
    // built-in modules in their order (the screensaver module only in screensaver mode).
    bool registerBuiltInModules();

    // Form creation shared by start-up and run-time forms: constructs the form with the next id,
    // registers it, and creates its windows and movie. Null (and nothing left registered) on
    // failure. Only the project's own forms get the global variables as FlashVars.
    Form* createForm(FormSettings settings, HWND owner, const std::wstring& flashVars = {});

    // FormServices.
    HWND hiddenOwnerWindow() override { return hiddenOwnerWindow_.get(); }
    bool kioskMode() override { return runMode_ == RunMode::Kiosk; }
    bool screensaverMode() override { return runMode_ == RunMode::Screensaver; }
    void showSplash() override;
    std::wstring workingDirectory() override { return workingDirectory_; }
    std::vector<std::uint8_t> bridgeMovie() override;
    std::wstring& appTrayMenuMode() override { return trayMenuMode_; }
    std::wstring& appContextMenuMode() override { return contextMenuMode_; }
    void removeFormFromRegistry(std::int32_t formId) override;
    std::vector<HWND> allFormWindows() override;
    void clearModalResult() override;
    std::wstring modalResult() override;
    std::optional<std::wstring> handleFlashCall(FormInterface& form, std::wstring_view request) override;
    void mainWindowDestroyed() override;
    bool screensaverCoversScreen() override { return screensaverRunning_; }
    void screensaverInputEnds() override;
    ApplicationMenus* applicationMenus() override { return &applicationMenus_; }

    // The application's minimise operation (application_minimize.cpp): to the tray when the
    // minimise-to-tray flag is set, else the form (or the main form), then AppMinimize on the
    // main form. The system minimise command of every form window and the minimize command run it.
    void minimizeApplication(std::int32_t formId) override;
    void setMinimizeToTray(bool toTray) noexcept { minimizeToTray_ = toTray; }
    bool minimizesToTray() const noexcept { return minimizeToTray_; }

private:
    // What a screen saver's command line asks (runtime_app_screensaver.cpp).
    enum class ScreensaverStart { Continue, Finished, Refused };
    ScreensaverStart startScreensaver();
    static void CALLBACK watchPreviewParent(HWND, UINT, UINT_PTR, DWORD);

    bool readContainer();
    bool loadPlayer();
    bool askPassword();
    bool createTempFolderStep();
    bool extractPluginModules();
    bool startModuleRegistry();
    // Stops the command thread, releases and unloads the plug-ins (once; later calls do nothing)
    // and closes the plug-ins' delivery host.
    void shutDownModules();
    bool createMenuBars();
    bool createForms();
    void showStartUpTrayIcon();
    void setModeFlags();
    std::wstring flashVarsText() const;
    // The tray branch of minimizeApplication.
    void minimizeMainFormToTray();

    // Declared first, so COM ends after everything that used it.
    ComApartment com_;

    HINSTANCE instance_ = nullptr;
    // The tray and context menus and the tray icon, for every form.
    ApplicationMenus applicationMenus_;
    // The invisible owner of the main form when it has no taskbar button; outlives the forms.
    UniqueWindow hiddenOwnerWindow_;
    std::wstring tempFolder_;
    FormTable formTable_;
    std::int32_t nextFormId_ = 0;
    Form* mainForm_ = nullptr;
    std::wstring title_;
    RunMode runMode_ = RunMode::Application;
    int exitCode_ = 0;
    container::ProjectSettings settings_;
    std::wstring trayMenuMode_ = L"function";
    std::wstring contextMenuMode_ = L"function";
    SplashScreen splash_;
    std::vector<std::wstring> extractedFiles_;

    std::wstring workingDirectory_;
    std::wstring executablePath_;
    // Loaded once per process from resource BIN 135; the forms' players live in it.
    std::unique_ptr<ActiveXPlayerHost> playerHost_;
    // Screen saver started with /s; the window of the settings dialog that shows the preview.
    bool screensaverRunning_ = false;
    HWND previewParent_ = nullptr;
    // The Kiosk module's lock library (kiosk mode); unloaded by clean-up before the temporary
    // folder that holds its file is removed.
    LockLibrary lockLibrary_;
    SessionEndWindow sessionEnd_;
    bool minimizeToTray_ = false;
    // A form was closed: the message loop destroys it once its close has finished.
    bool closedFormsWaiting_ = false;
    // What plug-in modules reach through their `host` pointer.
    std::unique_ptr<PluginDeliveryHost> pluginHost_;
};

} // namespace vz
