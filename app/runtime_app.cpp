#include "app/runtime_app.h"

#include "app/flash_call.h"
#include "app/form_settings_conversion.h"
#include "app/kiosk_lock_binding.h"
#include "app/password_dialog.h"
#include "app/runtime_host.h"
#include "app/temp_folder.h"
#include "container/container_reader.h"
#include "modules/builtin/application_module.h"
#include "modules/module_registry.h"
#include "platform/trace.h"
#include "playerhost/activex_player_host.h"

#include <cstdlib>
#include <span>

namespace vz {

namespace {

constexpr int kPlayerResource = 135;
constexpr int kBridgeMovieResource = 137;

// The bytes of a BIN resource where the module holds them (resources stay mapped with the module,
// so nothing is copied or freed); empty when the resource is missing.
std::span<const std::uint8_t> resourceView(HINSTANCE instance, int id) {
    HRSRC info = FindResourceW(instance, MAKEINTRESOURCEW(id), L"BIN");
    if (!info) {
        return {};
    }
    HGLOBAL loaded = LoadResource(instance, info);
    const DWORD size = SizeofResource(instance, info);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data || size == 0) {
        return {};
    }
    return {static_cast<const std::uint8_t*>(data), size};
}

// The folder of the executable's full path, without its final backslash; empty when the path has
// no folder part.
std::wstring executableFolder(const std::wstring& executablePath) {
    const std::size_t slash = executablePath.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return {};
    }
    return executablePath.substr(0, slash);
}

} // namespace

RunMode runModeFromCode(std::int32_t code) noexcept {
    switch (code) {
    case static_cast<std::int32_t>(RunMode::Screensaver):
        return RunMode::Screensaver;
    case static_cast<std::int32_t>(RunMode::Kiosk):
        return RunMode::Kiosk;
    default:
        return RunMode::Application;
    }
}

RuntimeApp& RuntimeApp::instance() {
    static RuntimeApp app;
    return app;
}

RuntimeApp::RuntimeApp() {
    // Movies reach forms by id through the registry, which looks them up in this table.
    ModuleRegistry::instance().setFormDirectory(&formTable_);
}

RuntimeApp::~RuntimeApp() {
    cleanUp();
    if (ModuleRegistry::instance().formDirectory() == &formTable_) {
        ModuleRegistry::instance().setFormDirectory(nullptr);
    }
}

// --- start-up ---

bool RuntimeApp::startUp(HINSTANCE instance) {
    // Instance, working directory, executable path.
    instance_ = instance;
    wchar_t buffer[1025] = {};
    const DWORD cwdLength = GetCurrentDirectoryW(1025, buffer);
    workingDirectory_.assign(buffer, cwdLength <= 1024 ? cwdLength : 0);
    const DWORD exeLength = GetModuleFileNameW(instance, buffer, 1024);
    executablePath_.assign(buffer, exeLength <= 1024 ? exeLength : 0);

    // The project container: the executable's own, else the fallback file.
    if (!readContainer()) {
        VZ_TRACE_ERROR(L"start-up: read the project container", 0);
        return false;
    }
    // Mode flags.
    setModeFlags();
    // A screen saver does what its command line asks: run, draw a preview or show its options.
    if (screensaverMode()) {
        const ScreensaverStart start = startScreensaver();
        if (start != ScreensaverStart::Continue) {
            return start == ScreensaverStart::Finished;
        }
    }
    // The form window class; the result does not matter here (creation fails without it).
    if (!registerFormWindowClass(instance_)) {
        VZ_TRACE_LAST_ERROR(L"start-up: register the form window class");
    }
    // The player control from resource BIN 135.
    if (!loadPlayer()) {
        VZ_TRACE_ERROR(L"start-up: load the player control", 0);
        return false;
    }
    // The password.
    if (settings_.askPassword && !askPassword()) {
        VZ_TRACE_ERROR(L"start-up: password", 0);
        return false;
    }
    // The temporary folder and the plug-in module files.
    if (!createTempFolderStep()) {
        VZ_TRACE_LAST_ERROR(L"start-up: create the temporary folder");
        return false;
    }
    // From now on there are files to remove, also when the session ends under the application.
    if (!sessionEnd_.create(instance_, [this] { endSession(); })) {
        VZ_TRACE_LAST_ERROR(L"start-up: create the session-end window");
    }
    if (!extractPluginModules()) {
        VZ_TRACE_ERROR(L"start-up: write the plug-in module files", 0);
        return false;
    }
    // Plug-in libraries and the command thread, before the built-in modules: a plug-in module
    // of a built-in module's name takes that name.
    startModuleRegistry();
    // The tray and context menu bars.
    if (!createMenuBars()) {
        VZ_TRACE_LAST_ERROR(L"start-up: create the menu bars");
    }
    // Title and mode flags.
    title_ = settings_.title;
    setModeFlags();
    // Built-in modules.
    if (!registerBuiltInModules()) {
        VZ_TRACE_ERROR(L"start-up: register the built-in modules", 0);
        return false;
    }
    // Forms.
    if (!createForms()) {
        VZ_TRACE_ERROR(L"start-up: create the forms", 0);
        return false;
    }
    showStartUpTrayIcon();
    // The speech voice and the display-mode manager are made on first use (say makes its
    // own voice; DirectDraw opens when someone asks for the modes): start-up loads neither.
    DisplayModeManager::instance().prepare(mainForm_ ? mainForm_->getWindow() : nullptr);
    // Hand it to the registry; modules may tick from now on.
    ModuleRegistry::instance().setDisplayManager(&DisplayModeManager::instance());
    ModuleRegistry::instance().tickEnabled.store(true);
    return true;
}

bool RuntimeApp::readContainer() {
    // The running executable cannot change while it runs: a large movie or library file stays in
    // it until the player reads it or a movie extracts it. The fallback file might change, so its
    // items are read with the settings.
    if (!executablePath_.empty() && container::findContainer(std::filesystem::path(executablePath_),
                                                             settings_, container::LargeMovies::LeftInFile)) {
        return true;
    }
    // The partly read record is cleared before the fallback file is read.
    settings_.clear();
    std::wstring fallback = workingDirectory_ + L"\\" + kFallbackContainerName;
    if (container::findContainer(std::filesystem::path(fallback), settings_)) {
        return true;
    }
    settings_.clear();
    return false;
}

void RuntimeApp::setModeFlags() {
    runMode_ = runModeFromCode(settings_.runMode);
}

bool RuntimeApp::loadPlayer() {
    // Loaded straight from the resource: the image loader maps its sections from there.
    const std::span<const std::uint8_t> bytes = resourceView(instance_, kPlayerResource);
    if (bytes.empty()) {
        return false;
    }
    playerHost_ = ActiveXPlayerHost::load(bytes.data(), bytes.size());
    return playerHost_ != nullptr;
}

bool RuntimeApp::askPassword() {
    std::optional<std::wstring> typed = runPasswordDialog(instance_, settings_.title);
    if (!typed) {
        return false;
    }
    if (*typed != settings_.password) {
        MessageBoxW(GetDesktopWindow(), L"Password is incorrect!", settings_.title.c_str(), MB_OK);
        return false;
    }
    return true;
}

bool RuntimeApp::createTempFolderStep() {
    std::optional<std::wstring> folder = createTempFolder();
    if (!folder) {
        // An existing folder of that name is not ours: tempFolder_ stays empty, so clean-up
        // removes nothing.
        return false;
    }
    tempFolder_ = *folder;
    return true;
}

bool RuntimeApp::extractPluginModules() {
    // Nothing reads the stored modules once they are files: the settings give them up.
    std::vector<container::EmbeddedBlob> modules = std::move(settings_.pluginModules);
    settings_.pluginModules.clear();
    return writePluginModules(tempFolder_, std::move(modules), extractedFiles_);
}

bool RuntimeApp::startModuleRegistry() {
    // The plug-ins of the temporary folder, else those beside the executable; running without a
    // command thread changes nothing for the built-in modules. Never the working directory: an
    // application started from a folder such as Downloads would run whatever library lies there.
    ModuleRegistry& registry = ModuleRegistry::instance();
    pluginHost_ = std::make_unique<PluginDeliveryHost>(registry);
    registry.setPluginHost(pluginHost_.get());
    const bool started = registry.start(tempFolder_) || registry.start(executableFolder(executablePath_));
    // The host's window only when there are plug-ins to deliver for: what they asked for while
    // they were loaded waits in its queue until then. Without the window nothing could ever be
    // delivered: the host then refuses deliveries instead of queueing them for good.
    if (registry.pluginCount() > 0 && !pluginHost_->open(instance_)) {
        VZ_TRACE_ERROR(L"start-up: open the plug-in host", 0);
        pluginHost_->close();
    }
    return started;
}

bool RuntimeApp::createMenuBars() {
    return applicationMenus_.create();
}

void RuntimeApp::showStartUpTrayIcon() {
    // The project's icon file (written to "pelki.i" while it is loaded), else the executable's.
    applicationMenus_.setTrayIconSource(settings_.trayIconImageBytes().value_or(std::vector<std::uint8_t>{}),
                                        tempFolder_.empty() ? std::wstring() : tempFolder_ + L"\\pelki.i",
                                        LoadIconW(instance_, MAKEINTRESOURCEW(kApplicationIconResource)));
    if (mainForm_ && settings_.trayIcon) {
        applicationMenus_.showTrayIcon();
    }
}

bool RuntimeApp::registerBuiltInModules() {
    // The modules reach the application through this host: it is in place before the first one
    // is registered. The registry registers them in their order, the kiosk module (which binds the
    // lock library) only in kiosk mode and the screensaver module only in screensaver mode.
    installRuntimeBuiltinHost();
    KioskModule::instance().setBinder([this] {
        return bindKioskLockLibrary(resourceView(instance_, kKioskLockResource), tempFolder_, extractedFiles_,
                                    lockLibrary_);
    });
    return ModuleRegistry::instance().registerBuiltInModules(kioskMode(), screensaverMode());
}

std::wstring RuntimeApp::flashVarsText() const {
    std::wstring text;
    for (const auto& [name, value] : settings_.globalVariables) {
        if (!text.empty()) {
            text += L'&';
        }
        text += name + L"=" + value.text();
    }
    return text;
}

Form* RuntimeApp::createForm(FormSettings settings, HWND owner, const std::wstring& flashVars) {
    if (!playerHost_) {
        return nullptr;
    }
    const std::int32_t id = nextFormId_++;
    Form* raw = &formTable_.add(std::make_unique<Form>(
        id, owner, instance_, id == 0 ? previewParent_ : nullptr, *playerHost_, *this));
    raw->setFlashVars(flashVars);
    if (id == 0) {
        mainForm_ = raw;
        applicationMenus_.setMainForm(raw);
    }
    if (!raw->createFromSettings(instance_, std::move(settings), tempFolder_)) {
        // Movies can no longer reach it. A failed main form ends start-up and is destroyed by
        // clean-up; any other form is discarded now.
        formTable_.markClosed(id);
        if (id != 0) {
            formTable_.discardLast();
        }
        return nullptr;
    }
    return raw;
}

bool RuntimeApp::createForms() {
    if (!settings_.taskbar) {
        // A window of the form class without a form: it is never shown and ignores close requests.
        hiddenOwnerWindow_.reset(CreateWindowExW(WS_EX_TOOLWINDOW, kFormWindowClass, L"", 0, -128, -128, 64,
                                                 64, nullptr, nullptr, instance_, nullptr));
    }
    for (container::FormRecord& record : settings_.forms) {
        HWND owner = mainForm_ ? mainForm_->getWindow() : hiddenOwnerWindow_.get();
        if (!createForm(formSettingsFromRecord(record), owner, flashVarsText())) {
            return false;
        }
    }
    return true;
}

void RuntimeApp::showSplash() {
    if (!settings_.splash) {
        return;
    }
    std::optional<container::Bytes> image = settings_.splashImageBytes();
    if (!image) {
        return;
    }
    if (!mainForm_) {
        return;
    }
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const int x = screenWidth / 2 - settings_.splashWidth / 2;
    const int y = screenHeight / 2 - settings_.splashHeight / 2;
    const bool shown = splash_.show(instance_, *image, settings_.splashTime, mainForm_->getWindow(), x, y,
                                    settings_.splashWidth, settings_.splashHeight, mainForm_);
    image.reset();
    if (!shown) {
        // Nothing will ever close a splash that was not shown: go on at once.
        VZ_TRACE_LAST_ERROR(L"show the splash screen");
        return;
    }
    splash_.waitUntilClosed();
}

// --- the message loop and the end ---

void RuntimeApp::runMessageLoop() {
    if (!mainForm_) {
        // Nothing could ever end a loop without a main form.
        return;
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (closedFormsWaiting_) {
            // Between two messages of this loop no form's code is on the stack: closed forms
            // whose close has finished go now, so forms opened and closed again and again leave
            // nothing behind.
            closedFormsWaiting_ = formTable_.discardFinished();
        }
        if (mainForm_ && mainForm_->exitRequested()) {
            ShowWindow(mainForm_->getWindow(), SW_HIDE);
            break;
        }
    }
}

void RuntimeApp::cleanUp() {
    if (applicationMenus_.trayIcon().inTray()) {
        applicationMenus_.trayIcon().remove();
    }
    applicationMenus_.setMainForm(nullptr);
    mainForm_ = nullptr;
    formTable_.clear();
    // The main window's end unloads the plug-ins; a start-up that failed before it existed left
    // them loaded, and their files could not go with the folder.
    shutDownModules();
    playerHost_.reset();
    // Every key and item restored, then the library freed: its file goes with the folder.
    lockLibrary_.unload();
    if (!tempFolder_.empty()) {
        removeTempFolder(tempFolder_);
        tempFolder_.clear();
    }
}

void RuntimeApp::endSession() {
    cleanUp();
    DisplayModeManager::instance().release();
    // Not back into the stack below: the forms it was working for are gone.
    std::exit(exitCode_);
}

// --- operations for the modules ---

void RuntimeApp::requestExit(std::int32_t code) {
    exitCode_ = code;
    if (mainForm_) {
        SendMessageW(mainForm_->getWindow(), WM_CLOSE, 0, 0);
    }
}

void RuntimeApp::closeMainForm() {
    if (mainForm_) {
        mainForm_->closeOrQuit();
    }
}

void RuntimeApp::setTitle(const std::wstring& title) {
    title_ = title;
    if (mainForm_) {
        SetWindowTextW(mainForm_->getWindow(), title_.c_str());
    }
}

std::wstring RuntimeApp::globalVariable(const std::wstring& name) const {
    return settings_.globalVariable(name).value_or(L"pelk_notfound");
}

std::wstring RuntimeApp::secureVariable(const std::wstring& name) const {
    return settings_.secureVariable(name).value_or(L"pelk_notfound");
}

// --- FormServices ---

std::vector<std::uint8_t> RuntimeApp::bridgeMovie() {
    const std::span<const std::uint8_t> bytes = resourceView(instance_, kBridgeMovieResource);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

void RuntimeApp::removeFormFromRegistry(std::int32_t formId) {
    formTable_.markClosed(formId);
    closedFormsWaiting_ = true;
}

std::vector<HWND> RuntimeApp::allFormWindows() {
    std::vector<HWND> windows;
    for (Form* form : formTable_.all()) {
        windows.push_back(form->getWindow());
    }
    return windows;
}

void RuntimeApp::clearModalResult() {
    ApplicationModule::instance().clearModalResult();
}

std::wstring RuntimeApp::modalResult() {
    return ApplicationModule::instance().modalResult();
}

std::optional<std::wstring> RuntimeApp::handleFlashCall(FormInterface& form, std::wstring_view request) {
    return vz::handleFlashCall(form, request);
}

void RuntimeApp::mainWindowDestroyed() {
    shutDownModules();
}

void RuntimeApp::shutDownModules() {
    ModuleRegistry::instance().shutdown();
    if (pluginHost_) {
        pluginHost_->close();
    }
}

} // namespace vz
