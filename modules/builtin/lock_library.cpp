/*
 * Loads the lock library and offers some of its entry points as typed calls. load() works on
 * locals and fills the members only once every name is bound; unload() lets the library undo its
 * changes before it is freed.
 */
#include "modules/builtin/lock_library.h"

#include "platform/trace.h"

namespace vz {

namespace {

template <typename Function> Function as(FARPROC entry) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(entry));
}

} // namespace

bool LockLibrary::load(const std::wstring& path) {
    // The previous library goes first, so a failed load leaves nothing loaded.
    unload();
    UniqueModule module(LoadLibraryW(path.c_str()));
    if (!module) {
        VZ_TRACE_LAST_ERROR(L"load the kiosk lock library");
        return false;
    }
    std::array<FARPROC, kLockLibraryEntryPoints.size()> bound{};
    for (std::size_t i = 0; i < bound.size(); ++i) {
        bound[i] = GetProcAddress(module.get(), kLockLibraryEntryPoints[i]);
        if (!bound[i]) {
            VZ_TRACE_LAST_ERROR(L"bind a kiosk lock library entry point");
            return false;
        }
    }
    module_ = std::move(module);
    entryPoints_ = bound;
    // The indexes are positions in kLockLibraryEntryPoints, such as 8 for wlDisableItem;
    // reordering that list would bind wrong functions without an error.
    calls_.disableKey = as<KioskLockCalls::DisableKey>(entryPoints_[1]);
    calls_.restoreAll = as<KioskLockCalls::IsGinaInstalled>(entryPoints_[7]);
    calls_.disableItem = as<KioskLockCalls::DisableItem>(entryPoints_[8]);
    calls_.installGina = as<KioskLockCalls::GinaOption>(entryPoints_[10]);
    calls_.uninstallGina = as<KioskLockCalls::GinaOption>(entryPoints_[11]);
    calls_.isGinaInstalled = as<KioskLockCalls::IsGinaInstalled>(entryPoints_[12]);
    return true;
}

void LockLibrary::unload() {
    if (!module_) {
        return;
    }
    // Keys die with the library's hooks, but hidden shell windows would stay hidden.
    if (calls_.restoreAll) {
        calls_.restoreAll();
    }
    // Cleared before the module is freed, so calls() does not keep pointers into unloaded code.
    calls_ = KioskLockCalls{};
    entryPoints_ = {};
    module_.reset();
}

} // namespace vz
