// DLL entry points: DllMain, DllGetClassObject, DllCanUnloadNow and the class factory.
// Nothing here uses the DLL's file name, the registry or registration: the host may map the
// image from memory and call DllGetClassObject directly.
#include "player/control/module.h"

#include "platform/window_proc.h"
#include "player/control/player_control.h"

#include <atomic>
#include <cwchar>
#include <unknwn.h>

namespace vz::player {

namespace {

HINSTANCE g_instance = nullptr;
std::atomic<long> g_locks{0};
// Class names carry the image base: two copies of the DLL in one process (one loaded from a
// file, one mapped from memory) must not share a class whose procedure lives in the other.
wchar_t g_innerClass[64];
wchar_t g_timerClass[64];
std::atomic<bool> g_classesRegistered{false};

void registerClasses() {
    if (g_classesRegistered.exchange(true)) {
        return;
    }
    std::swprintf(g_innerClass, std::size(g_innerClass), L"VzPlayerInner_%p", static_cast<void*>(g_instance));
    std::swprintf(g_timerClass, std::size(g_timerClass), L"VzPlayerTimer_%p", static_cast<void*>(g_instance));
    // Each window is created with its control as the creation parameter.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &windowProcedure<PlayerControl, &PlayerControl::onInnerMessage>;
    wc.hInstance = g_instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = g_innerClass;
    ::RegisterClassExW(&wc);
    wc.style = 0;
    wc.hCursor = nullptr;
    wc.lpfnWndProc = &windowProcedure<PlayerControl, &PlayerControl::onTimerMessage>;
    wc.lpszClassName = g_timerClass;
    ::RegisterClassExW(&wc);
}

class ClassFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is a static object: its references only keep the DLL loaded.
    ULONG STDMETHODCALLTYPE AddRef() override {
        moduleLock();
        return 2;
    }
    ULONG STDMETHODCALLTYPE Release() override {
        moduleUnlock();
        return 1;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) {
            return E_POINTER;
        }
        *ppv = nullptr;
        if (outer) {
            return CLASS_E_NOAGGREGATION;
        }
        return createPlayerControl(riid, ppv);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock) {
            moduleLock();
        } else {
            moduleUnlock();
        }
        return S_OK;
    }
};

ClassFactory g_factory;

} // namespace

HINSTANCE moduleInstance() {
    return g_instance;
}
void moduleLock() {
    ++g_locks;
}
void moduleUnlock() {
    --g_locks;
}

const wchar_t* innerWindowClass() {
    registerClasses();
    return g_innerClass;
}

const wchar_t* timerWindowClass() {
    registerClasses();
    return g_timerClass;
}

} // namespace vz::player

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    using namespace vz::player;
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = instance;
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr && g_classesRegistered) {
        // FreeLibrary (not process exit): leave no window class behind pointing into the image.
        ::UnregisterClassW(g_innerClass, g_instance);
        ::UnregisterClassW(g_timerClass, g_instance);
    }
    return TRUE;
}

extern "C" HRESULT __stdcall DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    using namespace vz::player;
    if (!ppv) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if (clsid != kPlayerClassId) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return g_factory.QueryInterface(riid, ppv);
}

extern "C" HRESULT __stdcall DllCanUnloadNow() {
    return vz::player::g_locks.load() == 0 ? S_OK : S_FALSE;
}
