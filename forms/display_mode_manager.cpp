/*
 * Loads DirectDraw on demand and keeps a filtered list of the display modes it reports. Opening
 * goes from the library to its creation function, then to the IDirectDraw2 interface, whose
 * enumeration feeds collectMode and through it addMode. ensureOpen reuses an interface already
 * held, while initialise starts afresh by releasing everything first.
 */
#include "forms/display_mode_manager.h"

#include "platform/trace.h"

namespace vz {

namespace {

// IID_IDirectDraw2, as published with DirectDraw.
constexpr GUID kIidDirectDraw2 = {
    0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};

// Called by DirectDraw once per mode; `context` is the vector initialise passed in. Returning
// DDENUMRET_OK asks for the next mode, even after one that was filtered out.
HRESULT WINAPI collectMode(LPDDSURFACEDESC desc, LPVOID context) {
    if (desc) {
        DisplayMode mode;
        mode.width = desc->dwWidth;
        mode.height = desc->dwHeight;
        mode.bitsPerPixel = desc->ddpfPixelFormat.dwRGBBitCount;
        mode.refreshRate = desc->dwRefreshRate;
        DisplayModeManager::addMode(*static_cast<std::vector<DisplayMode>*>(context), mode);
    }
    return DDENUMRET_OK;
}

using DirectDrawCreateFunction = HRESULT(WINAPI*)(GUID*, LPDIRECTDRAW*, IUnknown*);

} // namespace

DisplayModeManager& DisplayModeManager::instance() {
    static DisplayModeManager manager;
    return manager;
}

DisplayModeManager::~DisplayModeManager() {
    release();
}

// Modes are matched by size and refresh rate, not depth. If 1024 x 768 at 60 Hz comes as 16 and
// then 32 bits, one entry remains, raised to 32; in the opposite order the 32 simply stays.
void DisplayModeManager::addMode(std::vector<DisplayMode>& modes, const DisplayMode& mode) {
    if (mode.width < 640 || mode.height < 480 || mode.bitsPerPixel < 16) {
        return;
    }
    for (DisplayMode& known : modes) {
        if (known.width == mode.width && known.height == mode.height &&
            known.refreshRate == mode.refreshRate) {
            if (known.bitsPerPixel == 16 && mode.bitsPerPixel == 32) {
                known.bitsPerPixel = 32;
            }
            return;
        }
    }
    modes.push_back(mode);
}

bool DisplayModeManager::ensureOpen() {
    // Passes the stored window back in, since initialise overwrites the member with its argument.
    return isOpen() || initialise(mainWindow_);
}

bool DisplayModeManager::initialise(HWND mainWindow) {
    // Enumeration appends to the list, so a repeated open must begin with it empty.
    release();
    mainWindow_ = mainWindow;
    // Bound at run time, from the system folder only: linking ddraw.dll would load it (and, under
    // some drivers, the 3D stack behind it) into every process at start.
    library_.reset(::LoadLibraryExW(L"ddraw.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    const auto directDrawCreate =
        library_ ? reinterpret_cast<DirectDrawCreateFunction>(
                       reinterpret_cast<void*>(::GetProcAddress(library_.get(), "DirectDrawCreate")))
                 : nullptr;
    // Covers both a library that did not load and one without the entry point.
    if (!directDrawCreate) {
        VZ_TRACE_LAST_ERROR(L"load DirectDraw");
        library_.reset();
        return false;
    }
    if (const HRESULT hr = directDrawCreate(nullptr, directDraw_.put(), nullptr);
        FAILED(hr) || !directDraw_) {
        VZ_TRACE_HRESULT(L"open DirectDraw", hr);
        directDraw_.reset();
        return false;
    }
    if (const HRESULT hr = directDraw_->QueryInterface(kIidDirectDraw2, directDraw2_.putVoid());
        FAILED(hr) || !directDraw2_) {
        VZ_TRACE_HRESULT(L"ask DirectDraw for IDirectDraw2", hr);
        // isOpen tests this pointer, so it must be null after the failure.
        directDraw2_.reset();
        return false;
    }
    if (const HRESULT hr = directDraw2_->EnumDisplayModes(DDEDM_REFRESHRATES, nullptr, &modes_, collectMode);
        FAILED(hr)) {
        VZ_TRACE_HRESULT(L"list the display modes", hr);
        return false;
    }
    // The stored window is not passed: the normal level needs none.
    const HRESULT hr = directDraw2_->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    if (FAILED(hr)) {
        VZ_TRACE_HRESULT(L"set the normal cooperative level", hr);
        return false;
    }
    return true;
}

// The interfaces go before the library because their Release code lives in ddraw.dll. The window
// is kept, so ensureOpen can open again later.
void DisplayModeManager::release() {
    directDraw2_.reset();
    directDraw_.reset();
    modes_.clear();
    library_.reset();
}

} // namespace vz
