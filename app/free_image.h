// The FreeImage library, initialised for the application's life when it is available. No build
// of it exists for our toolchains, so it is used when a FreeImage DLL can be loaded at run time
// and skipped otherwise.
#pragma once

#include "platform/win_handles.h"

namespace vz {

class FreeImageLibrary {
public:
    // Loads the library and initialises it with its plug-in search on; nothing when it is missing.
    FreeImageLibrary() noexcept;
    // De-initialises and unloads it.
    ~FreeImageLibrary();
    FreeImageLibrary(const FreeImageLibrary&) = delete;
    FreeImageLibrary& operator=(const FreeImageLibrary&) = delete;

private:
    UniqueModule library_;
};

} // namespace vz
