// The packer: builds a runtime copy with a project container appended, and inspects containers.
#pragma once

#include "container/container_writer.h"
#include "container/project_settings.h"
#include "tools/vzpack/app_manifest.h"
#include "tools/vzpack/icon_file.h"
#include "tools/vzpack/version_info.h"

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vz::vzpack {

// A project file mistake: reported as "file:line: key: what is wrong".
struct ProjectError {
    std::string file;
    std::int64_t line = 0;
    std::string key;
    std::string what;
    std::string text() const;
};

// The [version-info] table as written; texts left out are empty (see versionInfoFor).
struct VersionKeys {
    std::optional<VersionNumber> fileVersion;
    std::optional<VersionNumber> productVersion;
    std::wstring productName;
    std::wstring fileDescription;
    std::wstring company;
    std::wstring copyright;
    std::wstring trademarks;
    std::wstring comments;
    std::wstring internalName;
    std::wstring originalFilename;
};

// An extra file the installer puts beside the application.
struct InstallerFile {
    std::filesystem::path source; // the file, found from the project's folder
    std::string target;           // its place under the install folder, '/' between folders
    std::string key;              // "installer.files[N]", for mistakes found later
};

// The [installer] table; defaults as the table is documented. Empty texts take their defaults
// when the installer is made (the product name, the company).
struct InstallerKeys {
    std::wstring id;
    std::wstring publisher;
    bool desktopShortcut = false;
    bool startMenu = true;
    bool setAsScreensaver = false;
    std::vector<InstallerFile> files;
};

struct LoadedProject {
    std::string file; // the project file, as named
    container::ProjectSettings settings;
    container::ValueStorage valueStorage = container::ValueStorage::Enciphered;
    std::optional<std::vector<IconImage>> icon; // the application icon's images
    std::optional<VersionKeys> versionKeys;     // present when the project has [version-info]
    std::optional<DpiAwareness> dpiAwareness;   // present when the project sets dpi-awareness
    InstallerKeys installer;                    // [installer], or its defaults
    // The line of every key the file sets ("title", "version-info.product-name"), so that later
    // checks can name where a value came from.
    std::map<std::string, std::int64_t> keyLines;

    // A mistake about a key of this project, with the key's line when the file sets it.
    ProjectError errorAt(const std::string& key, std::string what) const;
};

// The version information of a project with [version-info]: the keys given, and for the others
// the version 1.0.0.0, the title as product name and description, the output file's name as
// original file name and its stem as internal name.
VersionInfo versionInfoFor(const VersionKeys& keys, const std::wstring& title,
                           const std::filesystem::path& output);

// Reads PROJECT.toml (movie, image and other files relative to its folder) into settings.
// `settingsVersion` overrides the file's format-version when given. Errors are collected (all of
// them, in file order); the result is only meaningful when `errors` stays empty.
LoadedProject loadProject(const std::filesystem::path& projectFile,
                          std::optional<std::int32_t> settingsVersion, std::vector<ProjectError>& errors);

// The container of a file as JSON (every field; variables deciphered; blocks as size, SWF version
// and SHA-256; images as stored and unpacked sizes). The secure variables' values and the
// start-up password are written as kHiddenValue (an empty one as "") unless `showSecrets`.
std::string inspectJson(const std::string& fileName, std::uint64_t containerOffset,
                        const container::ProjectSettings& settings, bool showSecrets = false);

// What inspect prints for a secret that is not empty, unless asked to show secrets.
inline constexpr char kHiddenValue[] = "<hidden>";

// The command line: returns the exit code (0 ok, 1 inspect failure, 2 usage or project errors).
// `selfPath` is the packer's own executable (for the default runtime beside it).
int run(const std::vector<std::string>& args, const std::filesystem::path& selfPath, std::ostream& out,
        std::ostream& err);

// A path from UTF-8 text (the command line and the project file are UTF-8).
std::filesystem::path pathFromUtf8(const std::string& text);
std::string pathToUtf8(const std::filesystem::path& path);

// Name of the runtime executable the packer uses by default.
inline constexpr char kDefaultRuntimeName[] = "VerudevIZ.exe";

// Where the packer looks for a runtime when none is named, in order: beside itself (the Windows
// build trees and an installed packer keep one there), then the shipped runtime of the win64 and
// win32 build trees next to the tree the packer was built in (build/host/bin/vzpack finds
// build/win64/shipped/VerudevIZ.exe).
std::vector<std::filesystem::path> defaultRuntimePlaces(const std::filesystem::path& selfPath);

} // namespace vz::vzpack
