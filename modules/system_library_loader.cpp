#include <windows.h>

#include "modules/plugin_library.h"

namespace vz {

namespace {

class SystemLibraryLoader final : public LibraryLoader {
public:
    void* load(const std::wstring& path) override {
        // A file that is no library, or one of the other architecture, must fail quietly: no
        // system box about a bad image or a missing disk.
        DWORD previous = 0;
        SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous);
        HMODULE module = LoadLibraryW(path.c_str());
        SetThreadErrorMode(previous, nullptr);
        return reinterpret_cast<void*>(module);
    }
    void* findExport(void* library, const char* name) override {
        return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
    }
    bool unload(void* library) override { return FreeLibrary(static_cast<HMODULE>(library)) != FALSE; }
};

} // namespace

LibraryLoader& systemLibraryLoader() {
    static SystemLibraryLoader loader;
    return loader;
}

} // namespace vz
