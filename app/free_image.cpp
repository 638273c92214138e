#include "app/free_image.h"

namespace vz {

namespace {

using FreeImageInitialise = void(WINAPI*)(BOOL loadLocalPluginsOnly);
using FreeImageDeInitialise = void(WINAPI*)();

// The 32-bit DLL exports decorated stdcall names, the 64-bit one plain names.
template <typename Function>
Function freeImageEntry(HMODULE library, const char* plain, const char* decorated) {
    FARPROC entry = ::GetProcAddress(library, plain);
    if (!entry) {
        entry = ::GetProcAddress(library, decorated);
    }
    return reinterpret_cast<Function>(reinterpret_cast<void*>(entry));
}

} // namespace

FreeImageLibrary::FreeImageLibrary() noexcept : library_(::LoadLibraryW(L"FreeImage.dll")) {
    if (!library_) {
        return;
    }
    auto initialise = freeImageEntry<FreeImageInitialise>(library_.get(), "FreeImage_Initialise",
                                                          "_FreeImage_Initialise@4");
    if (!initialise) {
        library_.reset();
        return;
    }
    // FALSE: also search for external plug-ins.
    initialise(FALSE);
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
