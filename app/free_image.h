// The FreeImage library, initialised on first use and kept for the application's life when it is
// available. No build of it exists for our toolchains, so it is used when a FreeImage DLL can be
// loaded at run time and skipped otherwise. Start-up does not load it: nothing a project does at
// start needs it.
#pragma once

#include "platform/win_handles.h"

namespace vz {

class FreeImageLibrary {
public:
    FreeImageLibrary() noexcept = default;
    // De-initialises and unloads it.
    ~FreeImageLibrary();
    FreeImageLibrary(const FreeImageLibrary&) = delete;
    FreeImageLibrary& operator=(const FreeImageLibrary&) = delete;

    // The first call loads the library (from the runtime's folder or the system folder, never the
    // working directory) and initialises it with its plug-in search on; true when it is usable.
    // Later calls only report the first call's outcome.
    bool ensureLoaded() noexcept;

private:
    UniqueModule library_;
    bool tried_ = false;
};

} // namespace vz
