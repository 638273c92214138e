/*
 * Loads FreeImage on demand, at most once, and pairs its initialise call with a de-initialise call
 * in the destructor. A non-null `library_` after ensureLoaded means the DLL is loaded and
 * initialised, and the destructor relies on that.
 */
#include "app/free_image.h"

namespace vz {

namespace {

using FreeImageInitialise = void(WINAPI*)(BOOL loadLocalPluginsOnly);
using FreeImageDeInitialise = void(WINAPI*)();

// The 32-bit DLL exports decorated stdcall names, the 64-bit one plain names.
template <typename Function>
Function freeImageEntry(HMODULE library, const char* plain, const char* decorated) {
    // The plain name is tried first, then the decorated one, whose suffix counts the argument
    // bytes: @4 for the single BOOL, @0 for none. Null when neither is exported.
    FARPROC entry = ::GetProcAddress(library, plain);
    if (!entry) {
        entry = ::GetProcAddress(library, decorated);
    }
    return reinterpret_cast<Function>(reinterpret_cast<void*>(entry));
}

} // namespace

bool FreeImageLibrary::ensureLoaded() noexcept {
    if (tried_) {
        return static_cast<bool>(library_);
    }
    // Set before the attempt, so a failure is remembered too and never retried.
    tried_ = true;
    library_.reset(::LoadLibraryExW(L"FreeImage.dll", nullptr,
                                    LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (!library_) {
        return false;
    }
    auto initialise = freeImageEntry<FreeImageInitialise>(library_.get(), "FreeImage_Initialise",
                                                          "_FreeImage_Initialise@4");
    if (!initialise) {
        // Dropping the module makes later calls report failure and keeps the destructor from
        // de-initialising a library that was never initialised.
        library_.reset();
        return false;
    }
    // FALSE: also search for external plug-ins.
    initialise(FALSE);
    return true;
}

FreeImageLibrary::~FreeImageLibrary() {
    if (!library_) {
        return;
    }
    if (auto deinitialise = freeImageEntry<FreeImageDeInitialise>(library_.get(), "FreeImage_DeInitialise",
                                                                  "_FreeImage_DeInitialise@0")) {
        deinitialise();
    }
}

} // namespace vz
