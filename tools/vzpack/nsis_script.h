// The NSIS script of an application's installer: a per-user install (no elevation) into
// %LOCALAPPDATA%\Programs\<product name>, shortcuts, the uninstall entry under HKCU, an older
// installation of the same id replaced through its own uninstaller, and an uninstaller that
// removes what this installer put there and nothing else. Portable text generation; the files
// it names are relative to the folder makensis runs in.
#pragma once

#include "tools/vzpack/version_info.h"

#include <string>
#include <vector>

namespace vz::vzpack {

struct InstalledFile {
    std::string source; // relative to the folder makensis runs in
    std::string target; // relative to the install folder, '/' between folders (UTF-8)
};

struct InstallerPlan {
    std::string productName; // the install folder's, the shortcuts' and the program's name (UTF-8)
    std::string id;          // the uninstall entry's key name
    std::string publisher;
    std::string description; // the installer's own file description
    std::string copyright;
    VersionNumber version;     // DisplayVersion as written; the numbers for the installer's own
    std::string programFile;   // the application under the install folder ("Night Sky.exe")
    std::string programSource; // the packed application, relative to the folder makensis runs in
    std::string icon;          // the installer's and the uninstaller's icon (.ico), likewise
    std::vector<InstalledFile> files;
    bool startMenu = true;
    bool desktopShortcut = false;
    bool setAsScreensaver = false;
    std::string output; // the installer makensis writes, relative as above
    // When not empty, the command (with %1 for the file) makensis runs on the uninstaller it
    // writes before the uninstaller goes into the installer: signs it.
    std::string uninstallerFinalize;
};

// The name of the uninstaller in the install folder.
inline constexpr char kUninstallerName[] = "uninstall.exe";

// A text as an NSIS string literal for what the installer reads when it runs (names, registry
// values, messages): in double quotes, with $, " and line ends escaped.
std::string nsisString(std::string_view text);

// A text as makensis itself takes it (version information, the command it runs): no escape is
// read there, so the text goes between whichever of " ' ` it does not hold (a backtick it holds
// with both others becomes '), line ends as blanks.
std::string nsisCompileTimeString(std::string_view text);

// The script (UTF-8, for makensis -INPUTCHARSET UTF8).
std::string nsisScript(const InstallerPlan& plan);

} // namespace vz::vzpack
