#include "app/runtime_app.h"

#include "app/password_dialog.h"
#include "app/temp_folder.h"
#include "container/container_reader.h"

#include <shobjidl.h>

#include "app/flash_call.h"
#include "app/runtime_host.h"
#include "modules/builtin/application_module.h"
#include "modules/module_registry.h"

namespace vz {

namespace {

// Class id of the SAPI voice (SpVoice).
constexpr CLSID kClsidSpVoice = {
    0x96749377, 0x3391, 0x11D2, {0x9E, 0xE3, 0x00, 0xC0, 0x4F, 0x79, 0x73, 0x96}};
// ITaskbarList and its class (TaskbarList).
constexpr CLSID kClsidTaskbarList = {
    0x56FDF344, 0xFD6D, 0x11D0, {0x95, 0x8A, 0x00, 0x60, 0x97, 0xC9, 0xA0, 0x90}};
constexpr IID kIidTaskbarList = {
    0x56FDF342, 0xFD6D, 0x11D0, {0x95, 0x8A, 0x00, 0x60, 0x97, 0xC9, 0xA0, 0x90}};

constexpr int kPlayerResource = 135;
constexpr int kBridgeMovieResource = 137;

std::vector<std::uint8_t> resourceBytes(HINSTANCE instance, int id) {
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
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

// FreeImage is optional: no build of it exists for our toolchains, so it is used when a
// FreeImage DLL is available at run time and skipped otherwise.
using FreeImageInitialise = void(WINAPI*)(BOOL loadLocalPluginsOnly);
using FreeImageDeInitialise = void(WINAPI*)();

FARPROC freeImageEntry(HMODULE library, const char* plain, const char* decorated) {
    FARPROC entry = GetProcAddress(library, plain);
    return entry ? entry : GetProcAddress(library, decorated);
}

} // namespace

RuntimeApp& RuntimeApp::instance() {
    static RuntimeApp app;
    return app;
}

RuntimeApp::RuntimeApp() {
    // Movies reach forms by id through the registry, which looks them up in this table.
    ModuleRegistry::instance().setFormDirectory(&formTable_);
    comInitialised_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    void* taskbar = nullptr;
    if (SUCCEEDED(
            CoCreateInstance(kClsidTaskbarList, nullptr, CLSCTX_INPROC_SERVER, kIidTaskbarList, &taskbar)) &&
        taskbar) {
        taskbarList_ = static_cast<ITaskbarList*>(taskbar);
        // Without a working taskbar list the runtime goes on: nothing relies on it.
        if (FAILED(taskbarList_->HrInit())) {
            taskbarList_->Release();
            taskbarList_ = nullptr;
        }
    }
    freeImage_ = LoadLibraryW(L"FreeImage.dll");
    if (freeImage_) {
        auto init = reinterpret_cast<FreeImageInitialise>(reinterpret_cast<void*>(
            freeImageEntry(freeImage_, "FreeImage_Initialise", "_FreeImage_Initialise@4")));
        if (init) {
            // FALSE: also search for external plug-ins.
            init(FALSE);
        } else {
            FreeLibrary(freeImage_);
            freeImage_ = nullptr;
        }
    }
}

RuntimeApp::~RuntimeApp() {
    cleanUp();
    if (ModuleRegistry::instance().formDirectory() == &formTable_) {
        ModuleRegistry::instance().setFormDirectory(nullptr);
    }
    if (freeImage_) {
        auto deinit = reinterpret_cast<FreeImageDeInitialise>(reinterpret_cast<void*>(
            freeImageEntry(freeImage_, "FreeImage_DeInitialise", "_FreeImage_DeInitialise@0")));
        if (deinit) {
            deinit();
        }
        FreeLibrary(freeImage_);
        freeImage_ = nullptr;
    }
    if (taskbarList_) {
        taskbarList_->Release();
        taskbarList_ = nullptr;
    }
    if (contextMenuBar_) {
        DestroyMenu(contextMenuBar_);
    }
    if (trayMenuBar_) {
        DestroyMenu(trayMenuBar_);
    }
    if (hiddenOwnerWindow_) {
        DestroyWindow(hiddenOwnerWindow_);
    }
    if (comInitialised_) {
        CoUninitialize();
    }
}

// --- start-up ---

bool RuntimeApp::startUp(HINSTANCE instance) {
    // 1. Instance, working directory, executable path.
    instance_ = instance;
    wchar_t buffer[1025] = {};
    const DWORD cwdLength = GetCurrentDirectoryW(1025, buffer);
    workingDirectory_.assign(buffer, cwdLength <= 1024 ? cwdLength : 0);
    const DWORD exeLength = GetModuleFileNameW(instance, buffer, 1024);
    executablePath_.assign(buffer, exeLength <= 1024 ? exeLength : 0);

    // 2. The project container: the executable's own, else the fallback file.
    if (!readContainer()) {
        return false;
    }
    // 3. Mode flags.
    setModeFlags();
    // 4. The form window class; the result does not matter here (creation fails without it).
    registerFormWindowClass(instance_);
    // 5. The player control from resource BIN 135.
    if (!loadPlayer()) {
        return false;
    }
    // 6. The password.
    if (settings_.askPassword && !askPassword()) {
        return false;
    }
    // 7, 8. The temporary folder and the plug-in module files.
    if (!createTempFolderStep() || !extractPluginModules()) {
        return false;
    }
    // 9. Plug-in libraries and the command thread.
    startModuleRegistry();
    // 10. The tray and context menu bars.
    createMenuBars();
    // 11. Title and mode flags.
    title_ = settings_.title;
    setModeFlags();
    // 12. Built-in modules.
    if (!registerBuiltInModules()) {
        return false;
    }
    // 13. Forms.
    if (!createForms()) {
        return false;
    }
    // 14. The speech voice; a failure is ignored.
    void* voice = nullptr;
    if (SUCCEEDED(CoCreateInstance(kClsidSpVoice, nullptr, CLSCTX_ALL, IID_IUnknown, &voice))) {
        voice_ = static_cast<IUnknown*>(voice);
    }
    // 15. The display-mode manager.
    if (!DisplayModeManager::instance().initialise(mainForm_ ? mainForm_->getWindow() : nullptr)) {
        return false;
    }
    // 16. Hand it to the registry; modules may tick from now on.
    ModuleRegistry::instance().setDisplayManager(&DisplayModeManager::instance());
    ModuleRegistry::instance().tickEnabled.store(true);
    return true;
}

bool RuntimeApp::readContainer() {
    if (!executablePath_.empty() &&
        container::findContainer(std::filesystem::path(executablePath_), settings_)) {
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
    screensaverMode_ = settings_.runMode == 1;
    kioskMode_ = settings_.runMode == 2;
}

bool RuntimeApp::loadPlayer() {
    std::vector<std::uint8_t> bytes = resourceBytes(instance_, kPlayerResource);
    if (bytes.empty()) {
        return false;
    }
    playerCode_ = loadPlayerCode(bytes.data(), bytes.size());
    return playerCode_ != nullptr;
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
    return writePluginModules(tempFolder_, settings_.pluginModuleFiles(), extractedFiles_);
}

bool RuntimeApp::startModuleRegistry() {
    // Plug-in libraries are loaded from the temporary folder and the command thread started by
    // the plug-in loader once it exists; until then the module files are only written.
    return false;
}

bool RuntimeApp::createMenuBars() {
    contextMenuBar_ = CreateMenu();
    trayMenuBar_ = CreateMenu();
    for (HMENU bar : {contextMenuBar_, trayMenuBar_}) {
        if (bar) {
            AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), L"");
        }
    }
    return contextMenuBar_ && trayMenuBar_;
}

bool RuntimeApp::registerBuiltInModules() {
    // The modules reach the application through this host: it is in place before the first one
    // is registered. The registry registers them in their order, the screensaver module only in
    // screensaver mode.
    installRuntimeBuiltinHost();
    return ModuleRegistry::instance().registerBuiltInModules(kioskMode_, screensaverMode_);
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

FormSettings RuntimeApp::formSettingsFor(container::FormRecord& record) const {
    // An older movie is raised to version 8 in the record itself, as the bridge loads it so.
    if (std::optional<std::uint8_t> version = record.movieVersion(); version && *version < 8) {
        record.setMovieVersion(8);
    }
    FormSettings s;
    s.name = record.name;
    s.centred = record.centred;
    s.x = record.x;
    s.y = record.y;
    s.positionUnit = record.positionUnit;
    s.width = record.width;
    s.height = record.height;
    s.sizeUnit = record.sizeUnit;
    s.windowType = record.windowType;
    s.borderStyle = record.borderStyle;
    s.maximizeBox = record.maximizeBox;
    s.minimizeBox = record.minimizeBox;
    s.systemMenu = record.systemMenu;
    s.initialState = record.initialState;
    s.scalingOn = record.scaling;
    s.showAllScaling = record.showAllScaling;
    s.visibleAtStart = record.visibleAtStart;
    s.alwaysOnTop = record.alwaysOnTop;
    s.alpha = record.alpha;
    s.fadeIn = record.fadeIn;
    s.fadeOut = record.fadeOut;
    s.escapeCloses = record.escapeCloses;
    s.altF4Closes = record.altF4Closes;
    s.backgroundColor = static_cast<std::uint32_t>(record.backgroundColor);
    s.popupFrame = record.popupFrame;
    s.leftButton = record.leftButton;
    s.middleButton = record.middleButton;
    s.rightButton = record.rightButton;
    s.title = record.title;
    s.fixedPlayerSize = record.fixedPlayerSize;
    s.surroundColor = static_cast<std::uint32_t>(record.surroundColor);
    s.playerWidth = record.playerWidth;
    s.playerHeight = record.playerHeight;
    s.movie = record.movieBytes();
    if (record.windowType == 2) {
        s.maskImage = record.maskImageBytes();
    }
    return s;
}

Form* RuntimeApp::createForm(const FormSettings& settings, HWND owner) {
    if (!playerCode_) {
        return nullptr;
    }
    const std::int32_t id = nextFormId_++;
    Form* raw =
        &formTable_.add(std::make_unique<Form>(id, owner, instance_, nullptr, playerCode_->host(), *this));
    raw->setFlashVars(flashVarsText());
    if (id == 0) {
        mainForm_ = raw;
    }
    if (!raw->createFromSettings(instance_, settings, tempFolder_)) {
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
        hiddenOwnerWindow_ = CreateWindowExW(WS_EX_TOOLWINDOW, kFormWindowClass, L"", 0, -128, -128, 64, 64,
                                             nullptr, nullptr, instance_, nullptr);
    }
    for (container::FormRecord& record : settings_.forms) {
        HWND owner = mainForm_ ? mainForm_->getWindow() : hiddenOwnerWindow_;
        const FormSettings formSettings = formSettingsFor(record);
        if (!createForm(formSettings, owner)) {
            return false;
        }
    }
    // The tray icon is added by the tray work once it exists.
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
        return;
    }
    MSG msg;
    while (!splash_.closed() && IsWindow(splash_.window())) {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (GetMessageW(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        Sleep(0);
    }
    Sleep(25);
    splash_.destroy();
    Sleep(25);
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
        if (mainForm_ && mainForm_->exitRequested()) {
            ShowWindow(mainForm_->getWindow(), SW_HIDE);
            break;
        }
    }
}

void RuntimeApp::cleanUp() {
    if (trayData_.cbSize) {
        Shell_NotifyIconW(NIM_DELETE, &trayData_);
    }
    if (voice_) {
        voice_->Release();
        voice_ = nullptr;
    }
    mainForm_ = nullptr;
    formTable_.clear();
    playerCode_.reset();
    if (lockLibrary_) {
        FreeLibrary(lockLibrary_);
        lockLibrary_ = nullptr;
    }
    if (trayData_.cbSize) {
        Shell_NotifyIconW(NIM_DELETE, &trayData_);
        trayData_ = NOTIFYICONDATAW{};
    }
    if (!tempFolder_.empty()) {
        removeTempFolder(tempFolder_);
        tempFolder_.clear();
    }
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

void RuntimeApp::setMainFormTopmost(bool on) {
    if (mainForm_) {
        SetWindowPos(mainForm_->getWindow(), on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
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
    return resourceBytes(instance_, kBridgeMovieResource);
}

void RuntimeApp::removeFormFromRegistry(std::int32_t formId) {
    formTable_.markClosed(formId);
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

std::optional<std::wstring> RuntimeApp::handleFlashCall(FormInterface& form, const std::wstring& request) {
    return vz::handleFlashCall(form, request);
}

void RuntimeApp::mainWindowDestroyed() {
    ModuleRegistry::instance().stopCommandThread();
    ModuleRegistry::instance().shutdown();
}

} // namespace vz
