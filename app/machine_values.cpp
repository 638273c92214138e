/*
 * Gathers the executable's location, the screen size and the system's folders into a fresh
 * ManifestValues at each call, with nothing cached.
 */
#include "app/machine_values.h"

#include <windows.h>

#include "platform/special_folders.h"

namespace vz {

ManifestValues readManifestValues() {
    ManifestValues values;
    const std::wstring exe = executablePath();
    values.exeFolder = manifestFolderFromExePath(exe);
    values.exeFile = fileNameFromPath(exe);
    values.screenWidth = GetSystemMetrics(SM_CXSCREEN);
    values.screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // The id list comes from manifestFolderIds, so each listed id gets an entry.
    for (int id : manifestFolderIds()) {
        values.specialFolders[id] = specialFolderPath(id);
    }
    values.tempPath = systemTempPath();
    return values;
}

} // namespace vz
