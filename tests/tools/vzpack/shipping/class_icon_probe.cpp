// Reports the icons the runtime's form windows get from a packed application: loads the file's
// resources, registers the form window class over them with the runtime's own registration (as
// start-up does with the executable's instance), makes a window of that class and reads the
// class's large and small icons back through the window. One JSON line per file:
//   {"file":"...","big":{"w":32,"h":32,"rgb":"00ff00"},"small":{...}}
// (Wine keeps a window class's icons out of reach of other processes, so this runs in-process.)
#include "forms/form.h"
#include "platform/win_handles.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct LibraryTraits {
    using pointer = HMODULE;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer m) noexcept { FreeLibrary(m); }
};

std::string iconJson(HICON icon) {
    ICONINFO info{};
    if (icon == nullptr || !GetIconInfo(icon, &info)) {
        return "null";
    }
    const vz::UniqueBitmap color(info.hbmColor);
    const vz::UniqueBitmap mask(info.hbmMask);
    BITMAP bitmap{};
    if (!color || GetObjectW(color.get(), sizeof bitmap, &bitmap) == 0) {
        return "null";
    }
    const vz::UniqueDc dc(CreateCompatibleDC(nullptr));
    const vz::SelectObjectGuard selected(dc.get(), color.get());
    const COLORREF pixel = GetPixel(dc.get(), bitmap.bmWidth / 2, bitmap.bmHeight / 2);
    char text[96];
    std::snprintf(text, sizeof text, "{\"w\":%ld,\"h\":%ld,\"rgb\":\"%02x%02x%02x\"}", bitmap.bmWidth,
                  bitmap.bmHeight, GetRValue(pixel), GetGValue(pixel), GetBValue(pixel));
    return text;
}

bool probe(const wchar_t* path) {
    const vz::UniqueResource<LibraryTraits> module(
        LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!module || !vz::registerFormWindowClass(module.get())) {
        std::fprintf(stderr, "class_icon_probe: cannot load %ls or register the class (%lu)\n", path,
                     GetLastError());
        return false;
    }
    bool ok = false;
    {
        const vz::UniqueWindow window(CreateWindowExW(0, vz::kFormWindowClass, L"", WS_OVERLAPPEDWINDOW, 0, 0,
                                                      100, 100, nullptr, nullptr, module.get(), nullptr));
        if (window) {
            const auto big = reinterpret_cast<HICON>(GetClassLongPtrW(window.get(), GCLP_HICON));
            const auto smallIcon = reinterpret_cast<HICON>(GetClassLongPtrW(window.get(), GCLP_HICONSM));
            std::string name;
            for (const wchar_t* c = path; *c != 0; ++c) {
                name += *c == L'\\' ? '/' : static_cast<char>(*c);
            }
            std::printf("{\"file\":\"%s\",\"big\":%s,\"small\":%s}\n", name.c_str(), iconJson(big).c_str(),
                        iconJson(smallIcon).c_str());
            ok = true;
        } else {
            std::fprintf(stderr, "class_icon_probe: no window of the class for %ls (%lu)\n", path,
                         GetLastError());
        }
    }
    UnregisterClassW(vz::kFormWindowClass, module.get());
    return ok;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        failures += probe(argv[i]) ? 0 : 1;
    }
    std::fflush(stdout);
    return failures == 0 && argc > 1 ? 0 : 1;
}
