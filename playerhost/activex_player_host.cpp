/*
 * Loads an ActiveX movie control from a DLL image held in memory and runs it in player windows.
 * load() maps the image, or a private temporary file when its thread-local storage rules that out,
 * then takes the class factory from it and registers the window class. Each player is a
 * PlayerSite, looked up again from its window handle, so callers keep handles only. Operations
 * become property puts and named calls on that site and report failure for a handle that is no
 * player. Teardown runs backwards, because windows and factory need the control's code still
 * mapped.
 */
#include "playerhost/activex_player_host.h"

#include "platform/colour.h"
#include "platform/memory_module.h"
#include "platform/trace.h"
#include "platform/window_proc.h"
#include "playerhost/player_copy_folder.h"
#include "playerhost/player_site.h"

#include <algorithm>
#include <new>
#include <vector>

namespace vz {

// A const at namespace scope is private to its file by default; extern gives it a name other files
// can link to.
extern const wchar_t kPlayerWindowClass[] = L"VzPlayerHostWindow";

namespace {

using GetClassObjectFn = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
using CanUnloadNowFn = HRESULT(WINAPI*)();

// One window class for every host of the process (normally there is one host).
int classUsers = 0;

constexpr WindowProcedure kPlayerWindowProcedure = &windowProcedure<PlayerSite, &PlayerSite::onMessage>;

// The module holding this code, which the window class is registered for.
HINSTANCE codeInstance() {
    // Asks which module contains the window procedure. This stays right when the code sits in a
    // DLL, where a null module name would give the executable. The reference count is left alone,
    // so the handle must not be freed.
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(kPlayerWindowProcedure), &module);
    return module;
}

// Counts the hosts and registers the class for the first one only. A failed registration takes its
// count back, so the next host tries again; each success must be matched by one unregisterClass().
bool registerClass(HINSTANCE instance) {
    if (classUsers++ > 0) {
        return true;
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    // Without this style Windows sends the window no double-click messages.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = kPlayerWindowProcedure;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kPlayerWindowClass;
    if (!::RegisterClassExW(&wc)) {
        --classUsers;
        return false;
    }
    return true;
}

// The class goes with its last user. Windows refuses to unregister a class that still has windows,
// so the host destroys its players before calling this.
void unregisterClass(HINSTANCE instance) {
    if (classUsers > 0 && --classUsers == 0) {
        ::UnregisterClassW(kPlayerWindowClass, instance);
    }
}

// More than 15 bits per pixel and layered-window updates: what a transparent player needs.
bool layeredDrawingAvailable() noexcept {
    WindowDcGuard screen(nullptr);
    if (!screen) {
        return false;
    }
    // Colour depth is bits per plane times planes: 32 x 1 passes and so does 16 x 1, while 15 x 1
    // and 8 x 1 do not.
    const int bits = ::GetDeviceCaps(screen.get(), BITSPIXEL) * ::GetDeviceCaps(screen.get(), PLANES);
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    return bits > 15 && user32 && ::GetProcAddress(user32, "UpdateLayeredWindow");
}

// The system's temporary path, ending with a backslash; empty when there is none.
std::wstring systemTempPath() {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    // On success the length leaves out the terminator; when the buffer is too small it is the size
    // needed. A length above MAX_PATH therefore means that temp holds no path.
    return length == 0 || length > MAX_PATH ? std::wstring() : std::wstring(temp, length);
}

// Writes the control into a new folder that nobody else can have made (CreateDirectory fails
// on an existing one), named for this process so that a later run can tell it is stale, and
// loads it from there.
bool loadFromPrivateFile(const void* bytes, std::size_t size, std::wstring& folder, std::wstring& path,
                         UniqueModule& module) {
    // On success the caller owns the folder, the file and the module, and has to unload the module
    // before deleting the other two. On failure nothing is handed over.
    const std::wstring temp = systemTempPath();
    // WriteFile takes a 32-bit count, so a larger image could not be written in one call.
    if (temp.empty() || size > 0xFFFFFFFFu) {
        return false;
    }
    // A name that is taken makes CreateDirectory fail, and the next attempt number is tried, up to
    // 16 times.
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        std::wstring candidate = temp + playerCopyFolderName(::GetCurrentProcessId(), attempt);
        if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
            folder = candidate;
            break;
        }
    }
    if (folder.empty()) {
        return false;
    }
    path = folder + L"\\" + kPlayerCopyFileName;
    bool written = false;
    {
        // No sharing is allowed while the file is written. The inner scope closes the handle
        // before loading, which would otherwise fail with a sharing violation.
        UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD done = 0;
        // A short write counts as a failure, so a truncated image is never loaded.
        written =
            file && ::WriteFile(file.get(), bytes, static_cast<DWORD>(size), &done, nullptr) && done == size;
    }
    if (written) {
        // With this flag and a full path, the DLLs the control depends on are searched for
        // starting in its own folder.
        module.reset(::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    }
    // Reached with a null module when either writing or loading failed. The file is deleted first
    // because only an empty folder can be removed.
    if (!module) {
        ::DeleteFileW(path.c_str());
        ::RemoveDirectoryW(folder.c_str());
        folder.clear();
        path.clear();
        return false;
    }
    return true;
}

} // namespace

// Returns a host ready to create players, or null. An early return destroys the partly built host,
// and its destructor undoes just the steps that were completed.
std::unique_ptr<ActiveXPlayerHost> ActiveXPlayerHost::load(const void* bytes, std::size_t size) noexcept {
    if (!bytes || size == 0) {
        return nullptr;
    }
    try {
        // Copies of the control that earlier runs could not unload go now that those runs ended.
        const std::wstring temp = systemTempPath();
        // Clearing old copies is optional: an exception raised by it is swallowed and loading goes
        // on.
        if (!temp.empty()) {
            removeStalePlayerCopies(temp);
        }
    } catch (...) {
    }
    // The function is noexcept, so a throwing allocation here would end the process instead of
    // returning null.
    std::unique_ptr<ActiveXPlayerHost> host(new (std::nothrow) ActiveXPlayerHost());
    if (!host) {
        return nullptr;
    }
    MemoryModuleError error = MemoryModuleError::None;
    host->image_ = MemoryModule::load(bytes, size, &error);
    // Three outcomes: the image is mapped in memory, its thread-local storage needs the system
    // loader and so a file, or another error ends the attempt. image_ and fileModule_ are thus
    // never both set.
    if (host->image_) {
        host->getClassObject_ = reinterpret_cast<GetClassObjectFn>(
            reinterpret_cast<void*>(host->image_->procAddress("DllGetClassObject")));
    } else if (error == MemoryModuleError::UnsupportedTls) {
        try {
            if (!loadFromPrivateFile(bytes, size, host->fileFolder_, host->filePath_, host->fileModule_)) {
                return nullptr;
            }
        } catch (...) {
            return nullptr;
        }
        host->getClassObject_ = reinterpret_cast<GetClassObjectFn>(
            reinterpret_cast<void*>(::GetProcAddress(host->fileModule_.get(), "DllGetClassObject")));
    } else {
        if (tracing()) {
            try {
                traceText(std::wstring(L"player host: control code not loaded: ") + describe(error));
            } catch (...) {
            }
        }
        return nullptr;
    }
    if (!host->getClassObject_) {
        return nullptr;
    }
    // The factory comes straight from the DLL's own export, so the control need not be registered
    // with COM on the machine.
    const HRESULT hr = host->getClassObject_(kPlayerClassId, IID_IClassFactory, host->factory_.putVoid());
    if (FAILED(hr) || !host->factory_) {
        return nullptr;
    }
    host->classInstance_ = codeInstance();
    if (!registerClass(host->classInstance_)) {
        return nullptr;
    }
    // Set only after success, so that the destructor of a host that failed earlier does not lower
    // a count it never raised.
    host->classRegistered_ = true;
    return host;
}

ActiveXPlayerHost::~ActiveXPlayerHost() {
    // Player windows first: their controls live in the code about to be unloaded.
    std::vector<PlayerSite*> open(sites_.begin(), sites_.end());
    // The loop runs over a copy because forget() erases from sites_; a window that calls it while
    // being destroyed would otherwise invalidate the iteration.
    for (PlayerSite* site : open) {
        if (site->window()) {
            ::DestroyWindow(site->window());
        }
    }
    sites_.clear();
    // Releasing the factory runs code inside the control, so it has to happen before the image is
    // unloaded.
    factory_.reset();
    if (classRegistered_) {
        unregisterClass(classInstance_);
    }
    // Stays null when the control does not export the function; the code is then unloaded without
    // asking.
    CanUnloadNowFn canUnload = nullptr;
    if (image_) {
        canUnload =
            reinterpret_cast<CanUnloadNowFn>(reinterpret_cast<void*>(image_->procAddress("DllCanUnloadNow")));
    } else if (fileModule_) {
        canUnload = reinterpret_cast<CanUnloadNowFn>(
            reinterpret_cast<void*>(::GetProcAddress(fileModule_.get(), "DllCanUnloadNow")));
    }
    if (canUnload && canUnload() != S_OK) {
        // Objects of the control are still referenced somewhere: unmapping the code would leave
        // them pointing at nothing. Keep it mapped; the process is ending anyway.
        traceText(L"player host: control code still in use, not unloaded");
        (void)image_.release();
        (void)fileModule_.release();
        // A copy on disk stays behind as well, since Windows does not delete a DLL that is still
        // loaded. Clearing stale copies is left to a later load().
        return;
    }
    image_.reset();
    if (fileModule_) {
        // Unloading comes first, then the file and last the folder, as each step would fail while
        // the one before it is still to be done.
        fileModule_.reset();
        ::DeleteFileW(filePath_.c_str());
        ::RemoveDirectoryW(fileFolder_.c_str());
    }
}

bool ActiveXPlayerHost::transparencyAvailable() noexcept {
    return layeredDrawingAvailable();
}

// Drops the pointer and no more: sites_ holds no reference of its own, so nothing is released
// here.
void ActiveXPlayerHost::forget(PlayerSite* site) noexcept {
    sites_.erase(site);
}

// RECT stores edges, not sizes: left 10 and right 110 make a width of 100. As the player is a
// child window, the position is relative to the form's client area.
HWND ActiveXPlayerHost::createWindowedPlayer(HWND formWindow, const RECT& rect) noexcept {
    return createPlayerWindow(false, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                              formWindow);
}

HWND ActiveXPlayerHost::createTransparentPlayer(HWND formWindow, int x, int y, int width,
                                                int height) noexcept {
    return createPlayerWindow(true, x, y, width, height, formWindow);
}

// Creates either kind of player. A returned window has its control activated; on failure the
// window is destroyed again and null is returned.
HWND ActiveXPlayerHost::createPlayerWindow(bool transparent, int x, int y, int width, int height,
                                           HWND formWindow) noexcept {
    if (!factory_ || !formWindow || !::IsWindow(formWindow)) {
        return nullptr;
    }
    if (transparent && !layeredDrawingAvailable()) {
        return nullptr;
    }
    auto* site = new (std::nothrow) PlayerSite(*this, transparent);
    if (!site) {
        return nullptr;
    }
    try {
        sites_.insert(site);
    } catch (...) {
        // No smart pointer holds the new object yet, so its first reference has to be given up by
        // hand.
        site->Release();
        return nullptr;
    }
    // The window takes its own reference at WM_NCCREATE; ours ends with this function.
    ComPtr<PlayerSite> owner;
    owner.attach(site);
    // A transparent player is a layered pop-up owned by the form window, at screen coordinates; it
    // stays hidden until its form shows it (a layered window shows nothing before it is drawn).
    const DWORD exStyle = transparent ? WS_EX_LAYERED : 0;
    // WS_CLIPCHILDREN keeps this window's own painting off the control's child window. WS_VISIBLE
    // is left out for the pop-up, which its form shows later.
    const DWORD style = transparent ? WS_POPUP : WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
    // The site travels as the creation parameter, from which WM_NCCREATE can pick it up. The form
    // window becomes the parent of a child player and the owner of a pop-up.
    HWND window = ::CreateWindowExW(exStyle, kPlayerWindowClass, L"", style, x, y, width, height, formWindow,
                                    nullptr, classInstance_, site);
    if (!window) {
        // Creation may fail before the window has taken over the site, so the entry is erased
        // here; erasing one that is already gone does nothing.
        sites_.erase(site);
        return nullptr;
    }
    // The control is activated once its window exists. If that fails, destroying the window gives
    // up the window's reference, while owner keeps the site alive until the function returns.
    if (!site->activate(*factory_)) {
        ::DestroyWindow(window);
        return nullptr;
    }
    return window;
}

// A handle that is no player is ignored. Windows lets only the thread that created a window
// destroy it, so call this from there.
void ActiveXPlayerHost::destroyPlayer(HWND player) noexcept {
    if (PlayerSite::fromWindow(player)) {
        ::DestroyWindow(player);
    }
}

// --- operations on a player window ---------------------------------------------------------

namespace {

PlayerSite* siteOf(HWND player) {
    return PlayerSite::fromWindow(player);
}

// A false answer covers both a handle that is no player and a control that refused the value.
bool put(HWND player, const wchar_t* name, const Variant& value) {
    PlayerSite* site = siteOf(player);
    return site && SUCCEEDED(site->putProperty(name, value));
}

bool callVoid(HWND player, const wchar_t* name, Variant* args = nullptr, unsigned count = 0) {
    PlayerSite* site = siteOf(player);
    return site && SUCCEEDED(site->call(name, args, count, nullptr));
}

// Keeps two cases apart: nothing means that the call failed or its result has no text form, while
// an empty string means that it succeeded without a value.
std::optional<std::wstring> callText(HWND player, const wchar_t* name, Variant* args, unsigned count) {
    PlayerSite* site = siteOf(player);
    if (!site) {
        return std::nullopt;
    }
    Variant result;
    std::wstring text;
    if (FAILED(site->call(name, args, count, &result))) {
        return std::nullopt;
    }
    if (result.type() == VT_EMPTY || result.type() == VT_NULL) {
        return std::wstring();
    }
    if (!result.toString(text)) {
        return std::nullopt;
    }
    return text;
}

// The control offers some numbers as methods and others as properties, so the caller says which:
// CurrentFrame is called, TotalFrames and ReadyState are read.
std::optional<long> getLong(HWND player, const wchar_t* name, bool method) {
    PlayerSite* site = siteOf(player);
    if (!site) {
        return std::nullopt;
    }
    Variant result;
    const HRESULT hr = method ? site->call(name, nullptr, 0, &result) : site->getProperty(name, result);
    long value = 0;
    if (FAILED(hr) || !result.toLong(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

HWND ActiveXPlayerHost::innerWindow(HWND player) noexcept {
    PlayerSite* site = siteOf(player);
    return site ? site->innerWindow() : nullptr;
}

bool ActiveXPlayerHost::isPlayerWindow(HWND window) const noexcept {
    return siteOf(window) != nullptr;
}

void ActiveXPlayerHost::setResourceHandler(HWND player, PlayerResourceHandler handler) noexcept {
    if (PlayerSite* site = siteOf(player)) {
        site->setResourceHandler(std::move(handler));
    }
}

bool ActiveXPlayerHost::putMovieFromMemory(HWND player, SharedBytes movie) noexcept {
    PlayerSite* site = siteOf(player);
    // The checks run from left to right, so the movie is moved from only after the site was found
    // and the data proved non-empty.
    return site && movie && movie->size() != 0 && site->setMemoryMovie(std::move(movie));
}

// Copies the bytes into shared storage, so the caller may free its own buffer as soon as this
// returns.
bool ActiveXPlayerHost::putMovieFromMemory(HWND player, const void* bytes, std::size_t size) noexcept {
    if (!bytes || size == 0) {
        return false;
    }
    try {
        const auto* first = static_cast<const std::uint8_t*>(bytes);
        return putMovieFromMemory(player, bytesInMemory(std::vector<std::uint8_t>(first, first + size)));
    } catch (...) {
        return false; // the copy could not be allocated
    }
}

bool ActiveXPlayerHost::putMovie(HWND player, const std::wstring& path) noexcept {
    return put(player, L"Movie", Variant::fromString(path));
}

bool ActiveXPlayerHost::putBase(HWND player, const std::wstring& folder) noexcept {
    return put(player, L"Base", Variant::fromString(folder));
}

bool ActiveXPlayerHost::putScale(HWND player, const std::wstring& scale) noexcept {
    return put(player, L"Scale", Variant::fromString(scale));
}

bool ActiveXPlayerHost::putBackgroundColor(HWND player, std::int32_t colorRef) noexcept {
    // The runtime speaks Windows colours (0x00BBGGRR); the control takes 0x00RRGGBB.
    const COLORREF color = static_cast<COLORREF>(colorRef);
    // Red shows the swap: 0x000000FF as a Windows colour is put as 0x00FF0000.
    return put(player, L"BackgroundColor", Variant::fromLong(static_cast<long>(rgbFromColorRef(color))));
}

bool ActiveXPlayerHost::putFlashVars(HWND player, const std::wstring& flashVars) noexcept {
    return put(player, L"FlashVars", Variant::fromString(flashVars));
}

bool ActiveXPlayerHost::putWMode(HWND player, const std::wstring& mode) noexcept {
    return put(player, L"WMode", Variant::fromString(mode));
}

bool ActiveXPlayerHost::putStandardMenu(HWND player, bool on) noexcept {
    return put(player, L"Menu", Variant::fromBool(on));
}

bool ActiveXPlayerHost::setVariable(HWND player, const std::wstring& name,
                                    const std::wstring& value) noexcept {
    Variant args[] = {Variant::fromString(name), Variant::fromString(value)};
    return callVoid(player, L"SetVariable", args, 2);
}

// Nothing means failure, and an empty string can be a real answer. The try block keeps an
// allocation failure while building the text from leaving a noexcept function.
std::optional<std::wstring> ActiveXPlayerHost::getVariable(HWND player, const std::wstring& name) noexcept {
    try {
        Variant args[] = {Variant::fromString(name)};
        return callText(player, L"GetVariable", args, 1);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::wstring> ActiveXPlayerHost::callFunction(HWND player,
                                                            const std::wstring& request) noexcept {
    try {
        Variant args[] = {Variant::fromString(request)};
        auto answer = callText(player, L"CallFunction", args, 1);
        // A longer answer is cut rather than refused, so the caller may receive an incomplete text
        // at exactly the limit.
        if (answer && answer->size() > kCallFunctionAnswerLimit) {
            answer->resize(kCallFunctionAnswerLimit);
        }
        return answer;
    } catch (...) {
        return std::nullopt;
    }
}

// Hands the movie the answer to the external call it is making, so it has an effect only while
// that call is being handled.
bool ActiveXPlayerHost::setReturnValue(HWND player, const std::wstring& answer) noexcept {
    Variant args[] = {Variant::fromString(answer)};
    return callVoid(player, L"SetReturnValue", args, 1);
}

// Works for transparent players alone; a windowed one has no layer and gets false.
bool ActiveXPlayerHost::setLayerAlpha(HWND player, int alpha) noexcept {
    PlayerSite* site = siteOf(player);
    if (!site || !site->transparent()) {
        return false;
    }
    // SendMessage blocks until the window's thread has handled the message, so that thread must
    // not be waiting for the caller. The value is clamped first because WPARAM is unsigned: -5 is
    // sent as 0 and 300 as 255.
    if (::GetWindowThreadProcessId(player, nullptr) != ::GetCurrentThreadId()) {
        // Drawing belongs to the window's thread (a fade thread calls from elsewhere).
        return ::SendMessageW(player, kSetLayerAlphaMessage, static_cast<WPARAM>(std::clamp(alpha, 0, 255)),
                              0) != 0;
    }
    site->setLayerAlpha(alpha);
    return true;
}

// Zero stands both for a fully faded layer and for a handle without one, so it does not tell the
// two apart.
int ActiveXPlayerHost::layerAlpha(HWND player) noexcept {
    PlayerSite* site = siteOf(player);
    if (!site || !site->transparent()) {
        return 0;
    }
    return site->layerAlpha();
}

bool ActiveXPlayerHost::stop(HWND player) noexcept {
    return callVoid(player, L"Stop");
}

bool ActiveXPlayerHost::play(HWND player) noexcept {
    return callVoid(player, L"Play");
}

bool ActiveXPlayerHost::gotoFrame(HWND player, std::int32_t frame) noexcept {
    Variant args[] = {Variant::fromLong(frame)};
    return callVoid(player, L"GotoFrame", args, 1);
}

// The target names the timeline to move, so a clip inside the movie can be addressed as well as
// the main timeline.
bool ActiveXPlayerHost::gotoLabel(HWND player, const std::wstring& target,
                                  const std::wstring& label) noexcept {
    Variant args[] = {Variant::fromString(target), Variant::fromString(label)};
    return callVoid(player, L"TGotoLabel", args, 2);
}

// Levels are stacked layers: loading into level 0 replaces the main movie, while a higher level is
// drawn over it.
bool ActiveXPlayerHost::loadMovie(HWND player, std::int32_t level, const std::wstring& url) noexcept {
    Variant args[] = {Variant::fromLong(level), Variant::fromString(url)};
    return callVoid(player, L"LoadMovie", args, 2);
}

// Takes the scale as a number, where putScale() takes it as a word.
bool ActiveXPlayerHost::setScaleMode(HWND player, std::int32_t mode) noexcept {
    return put(player, L"ScaleMode", Variant::fromLong(mode));
}

bool ActiveXPlayerHost::setAlignMode(HWND player, std::int32_t mode) noexcept {
    return put(player, L"AlignMode", Variant::fromLong(mode));
}

// The text reaches the control as given, without the change of colour order that
// putBackgroundColor() makes.
bool ActiveXPlayerHost::setBackgroundColorText(HWND player, const std::wstring& color) noexcept {
    return put(player, L"BGColor", Variant::fromString(color));
}

std::optional<long> ActiveXPlayerHost::currentFrame(HWND player) noexcept {
    return getLong(player, L"CurrentFrame", true);
}

std::optional<long> ActiveXPlayerHost::totalFrames(HWND player) noexcept {
    return getLong(player, L"TotalFrames", false);
}

std::optional<long> ActiveXPlayerHost::readyState(HWND player) noexcept {
    return getLong(player, L"ReadyState", false);
}

// Puts a property by name for callers that build the Variant themselves; a null name is refused
// before the site is asked.
bool ActiveXPlayerHost::putProperty(HWND player, const wchar_t* name, const Variant& value) noexcept {
    return name && put(player, name, value);
}

// A property that reads as an empty Variant still counts as a result; nothing is returned only
// when there is no player, no name or the read failed.
std::optional<Variant> ActiveXPlayerHost::getProperty(HWND player, const wchar_t* name) noexcept {
    PlayerSite* site = siteOf(player);
    Variant result;
    if (!site || !name || FAILED(site->getProperty(name, result))) {
        return std::nullopt;
    }
    return result;
}

} // namespace vz
