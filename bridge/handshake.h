// The start-up handshake's texts: request names, the sequence answer, the form list and the class
// manifest. Built over plain data (forms, module names and machine values passed in), so no Windows
// header is needed and every text can be produced and checked natively.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

enum class StartupRequest { HasEI, Initialise, InitForms, InitPpsv, Flash9Ready };

// The start-up request a name stands for (exact, case-sensitive), or nothing for a module call.
std::optional<StartupRequest> startupRequestFromName(std::wstring_view name);

// The answer of `pelk.hasEI` for a counter value: "%.6d" (000000, 000001, ..., -000001).
std::wstring formatSequenceNumber(std::int32_t value);

// The result text of `pelk.initppsv`.
inline constexpr std::wstring_view kInitPpsvResult = L"invalid";

struct FormListEntry {
    std::int32_t id = 0;
    std::wstring name;
    bool transparent = false;
};

// One entry per form in ascending id order (the input may be in any order): name, "<{!z!}>",
// "transparent" or "standard", "<{!z!}>thisForm" for the caller, "<{!z!!}>".
std::wstring buildFormList(std::vector<FormListEntry> forms, std::int32_t callerId);

// Shell folder ids (CSIDL values) the manifest's System.Paths class names.
namespace csidl {
inline constexpr int kDesktop = 0, kPrograms = 2, kPersonal = 5, kFavorites = 6, kStartup = 7, kRecent = 8,
                     kStartMenu = 11, kNetHood = 19, kFonts = 20, kCommonStartMenu = 22, kCommonPrograms = 23,
                     kCommonStartup = 24, kAppData = 26, kCookies = 33, kHistory = 34, kCommonAppData = 35,
                     kWindows = 36, kSystem = 37, kProgramFiles = 38, kCommonAdminTools = 47;
}

// Every shell folder id the manifest asks for, each once.
std::vector<int> manifestFolderIds();

// The machine's values the manifest carries, gathered anew for every request.
struct ManifestValues {
    std::wstring exeFolder; // see manifestFolderFromExePath
    std::wstring exeFile;   // the executable's file name, e.g. demo.exe
    std::int32_t screenWidth = 0;
    std::int32_t screenHeight = 0;
    std::map<int, std::wstring> specialFolders; // shell folder id -> path without final backslash
    std::wstring tempPath;                      // as the system reports it, final backslash included
};

// The executable's folder as the manifest gives it: cut before the last backslash, one backslash
// appended, every pair of backslashes made single, and a leading backslash doubled again so that a
// network path keeps both of its own (`\\server\share\demo.exe` gives `\\server\share\`).
std::wstring manifestFolderFromExePath(std::wstring_view exePath);

// The file name after the last backslash (or slash).
std::wstring fileNameFromPath(std::wstring_view path);

// The class manifest. `moduleNames` are the registered modules in name order; only those below
// "pelk.Extensions" add classes.
std::wstring buildClassManifest(const std::vector<std::wstring>& moduleNames, const ManifestValues& values);

} // namespace vz
