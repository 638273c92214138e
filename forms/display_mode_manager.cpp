#include "forms/display_mode_manager.h"

#include <ddraw.h>

namespace vz {

namespace {

// IID_IDirectDraw2, as published with DirectDraw.
constexpr GUID kIidDirectDraw2 = {
    0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};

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

} // namespace

DisplayModeManager& DisplayModeManager::instance() {
    static DisplayModeManager manager;
    return manager;
}

DisplayModeManager::~DisplayModeManager() {
    release();
}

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

bool DisplayModeManager::initialise(HWND mainWindow) {
    release();
    mainWindow_ = mainWindow;
    if (FAILED(DirectDrawCreate(nullptr, &directDraw_, nullptr)) || !directDraw_) {
        directDraw_ = nullptr;
        return false;
    }
    if (FAILED(directDraw_->QueryInterface(kIidDirectDraw2, reinterpret_cast<void**>(&directDraw2_))) ||
        !directDraw2_) {
        directDraw2_ = nullptr;
        return false;
    }
    if (FAILED(directDraw2_->EnumDisplayModes(DDEDM_REFRESHRATES, nullptr, &modes_, collectMode))) {
        return false;
    }
    // The stored window is not passed: the normal level needs none.
    return SUCCEEDED(directDraw2_->SetCooperativeLevel(nullptr, DDSCL_NORMAL));
}

void DisplayModeManager::release() {
    if (directDraw2_) {
        directDraw2_->Release();
        directDraw2_ = nullptr;
    }
    if (directDraw_) {
        directDraw_->Release();
        directDraw_ = nullptr;
    }
    modes_.clear();
}

} // namespace vz
