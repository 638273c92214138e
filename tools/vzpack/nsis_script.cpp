/*
 * Turns an installer plan into the text of an NSIS script, appended line by line to one string:
 * installer attributes and version data, a version check at start-up, the install section and the
 * uninstall section. Text that the installer reads at run time and text that makensis reads itself
 * are quoted by different rules, so the right helper matters for each value. The plan's file list
 * is walked once to emit the copies and collect their folders, and again to emit the deletions,
 * which keeps the two sections in step. Registry values written by the install section are read
 * back by the uninstaller and by later installers of the same id, so their names have to stay
 * matched.
 */
#include "tools/vzpack/nsis_script.h"

#include <set>

namespace vz::vzpack {
namespace {

// The folder part and the name of a target ("data/levels/one.dat": "data\levels", "one.dat").
std::pair<std::string, std::string> splitTarget(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash);
    for (char& c : folder) {
        if (c == '/') {
            c = '\\';
        }
    }
    return {folder, slash == std::string::npos ? target : target.substr(slash + 1)};
}

std::string numbers(const VersionNumber& v) {
    return std::to_string(v.parts[0]) + "." + std::to_string(v.parts[1]) + "." + std::to_string(v.parts[2]) +
           "." + std::to_string(v.parts[3]);
}

// An already escaped piece of a string put inside a literal: nsisString of a text with "$INSTDIR\"
// in front would escape the variable too.
std::string installPath(const std::string& target) {
    const std::string quoted = nsisString(target);
    // nsisString puts one quote at each end, so there are at least two characters to strip.
    // "data/a$b.txt" ends up as "$INSTDIR\data\a$$b.txt", in which only the first $ starts a
    // variable.
    std::string body = quoted.substr(1, quoted.size() - 2);
    for (char& c : body) {
        if (c == '/') {
            c = '\\';
        }
    }
    return "\"$INSTDIR\\" + body + "\"";
}

// The escaped text without its quotes, for use inside a longer literal. Unlike installPath it
// leaves slashes alone.
std::string bodyOf(const std::string& text) {
    const std::string quoted = nsisString(text);
    return quoted.substr(1, quoted.size() - 2);
}

} // namespace

// Escapes in a single pass, so the $ that an escape adds is not escaped again: "Only $5" becomes
// "Only $$5". A backslash needs no treatment, since NSIS escapes begin with $.
std::string nsisString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '$':
            out += "$$";
            break;
        case '"':
            out += "$\\\"";
            break;
        case '\n':
            out += "$\\n";
            break;
        case '\r':
            out += "$\\r";
            break;
        case '\t':
            out += "$\\t";
            break;
        default:
            out.push_back(c);
        }
    }
    return out + "\"";
}

// Takes the first delimiter the text does not contain: say "hi" goes between single quotes, and
// Bob's "Best" between backticks.
std::string nsisCompileTimeString(std::string_view text) {
    std::string body;
    for (const char c : text) {
        body.push_back(c == '\n' || c == '\r' ? ' ' : c);
    }
    for (const char quote : {'"', '\'', '`'}) {
        if (body.find(quote) == std::string::npos) {
            return quote + body + quote;
        }
    }
    // Reached only when the text holds all three quotes; giving up its backticks frees that one as
    // the delimiter.
    for (char& c : body) {
        if (c == '`') {
            c = '\'';
        }
    }
    return '`' + body + '`';
}

std::string nsisScript(const InstallerPlan& plan) {
    // Built from the id and not from the product name, so a renamed product still finds its
    // earlier entry.
    const std::string key = nsisString("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + plan.id);
    const std::string program = installPath(plan.programFile);
    const std::string uninstaller = installPath(kUninstallerName);
    const std::string name = bodyOf(plan.productName);
    const std::string startMenuLink = "\"$SMPROGRAMS\\" + name + ".lnk\"";
    const std::string desktopLink = "\"$DESKTOP\\" + name + ".lnk\"";
    std::string s;
    auto line = [&s](const std::string& text) { s += text + "\n"; };

    line("; The installer of " + plan.productName + ", written by vzpack.");
    line("Unicode true");
    line("ManifestSupportedOS all");
    line("ManifestDPIAware true");
    line("RequestExecutionLevel user");
    line("SetCompressor /SOLID lzma");
    line("XPStyle on");
    line("Name " + nsisString(plan.productName));
    line("OutFile " + nsisString(plan.output));
    line("InstallDir \"$LOCALAPPDATA\\Programs\\" + name + "\"");
    line("Icon " + nsisString(plan.icon));
    line("UninstallIcon " + nsisString(plan.icon));
    line("BrandingText " + nsisString(plan.productName));
    line("ShowInstDetails hide");
    line("ShowUninstDetails hide");
    line("VIProductVersion " + nsisCompileTimeString(numbers(plan.version)));
    line("VIFileVersion " + nsisCompileTimeString(numbers(plan.version)));
    auto versionKey = [&](const char* key, const std::string& value) {
        line(std::string("VIAddVersionKey /LANG=1033 ") + key + " " + nsisCompileTimeString(value));
    };
    versionKey("ProductName", plan.productName);
    versionKey("ProductVersion", plan.version.text);
    versionKey("FileVersion", plan.version.text);
    versionKey("FileDescription", plan.description);
    if (!plan.publisher.empty()) {
        versionKey("CompanyName", plan.publisher);
    }
    if (!plan.copyright.empty()) {
        versionKey("LegalCopyright", plan.copyright);
    }
    if (!plan.uninstallerFinalize.empty()) {
        // makensis fails when the command does.
        line("!uninstfinalize " + nsisCompileTimeString(plan.uninstallerFinalize) + " = 0");
    }
    // LogicLib supplies ${If} and its relatives, WordFunc supplies ${VersionCompare}; both have to
    // be included before the functions below use them.
    line("!include LogicLib.nsh");
    line("!include WordFunc.nsh");
    line("");
    line("Page instfiles");
    line("UninstPage uninstConfirm");
    line("UninstPage instfiles");
    line("");
    // makensis drops the outer quotes of a !define value, so both symbols can be used inside other
    // quoted strings further down.
    line("!define UNINSTALL_KEY " + key);
    line("!define VERSION " + nsisString(plan.version.text));
    line("");
    // A newer version of the same id stays: an older installer would put back older files.
    line("Function .onInit");
    // Makes $SMPROGRAMS and $DESKTOP mean the current user's folders. The uninstaller sets the
    // same context in un.onInit, or it would look for the shortcuts elsewhere.
    line("  SetShellVarContext current");
    line("  ReadRegStr $0 HKCU \"${UNINSTALL_KEY}\" \"DisplayVersion\"");
    line("  ${If} $0 != \"\"");
    line("    ${VersionCompare} $0 \"${VERSION}\" $1");
    // VersionCompare yields 1 when its first argument is the newer: 2.0 installed against 1.5
    // stops here, while an equal or older installed version goes on.
    line("    ${If} $1 == 1");
    // /SD IDOK answers the box by itself in a silent install, which would otherwise wait for a
    // click; the error level then tells the calling process.
    line("      MessageBox MB_OK|MB_ICONSTOP \"Version $0 of " + name +
         " is installed already, which is newer than this one (${VERSION}).\" /SD IDOK");
    line("      SetErrorLevel 2");
    line("      Abort");
    line("    ${EndIf}");
    line("  ${EndIf}");
    line("FunctionEnd");
    line("");
    line("Function un.onInit");
    line("  SetShellVarContext current");
    line("FunctionEnd");
    line("");
    line("Section");
    // The installed version leaves first, through its own uninstaller, which knows its files;
    // run in place (_?=) so that the wait covers its whole work.
    line("  ReadRegStr $0 HKCU \"${UNINSTALL_KEY}\" \"InstallLocation\"");
    line("  ${If} $0 != \"\"");
    // An entry can outlive its folder; without the uninstaller on disk there is nothing to run and
    // the install simply goes on.
    line("  ${AndIf} ${FileExists} \"$0\\" + std::string(kUninstallerName) + "\"");
    // _?= has to be the last parameter and takes its path without quotes, even when the path
    // contains blanks.
    line("    ExecWait '\"$0\\" + std::string(kUninstallerName) + "\" /S _?=$0'");
    // An uninstaller run in place cannot delete its own running file, so that file and the then
    // empty folder are removed here.
    line("    Delete \"$0\\" + std::string(kUninstallerName) + "\"");
    line("    RMDir \"$0\"");
    line("  ${EndIf}");
    line("  SetOutPath \"$INSTDIR\"");
    // /oname sets the installed name independently of the source's name. The quotes enclose the
    // whole option, because names such as "Night Sky.exe" contain blanks.
    line("  File " + nsisString("/oname=" + plan.programFile) + " " + nsisString(plan.programSource));
    std::set<std::string> folders;
    for (const InstalledFile& f : plan.files) {
        const auto [folder, fileName] = splitTarget(f.target);
        // SetOutPath creates the folder when needed and decides where the following File goes.
        line("  SetOutPath " + (folder.empty() ? std::string("\"$INSTDIR\"") : installPath(folder)));
        line("  File " + nsisString("/oname=" + fileName) + " " + nsisString(f.source));
        // Every folder on the way, for the uninstaller to remove when it is left empty.
        for (std::size_t at = folder.find('\\'); !folder.empty(); at = folder.find('\\', at + 1)) {
            // For "data\levels\one" this adds "data", "data\levels" and, once no backslash is
            // left, the whole path, since substr with npos takes everything. The set drops folders
            // shared by several files.
            folders.insert(folder.substr(0, at));
            if (at == std::string::npos) {
                break;
            }
        }
    }
    // Shortcuts start in the install folder.
    line("  SetOutPath \"$INSTDIR\"");
    line("  WriteUninstaller " + uninstaller);
    if (plan.startMenu) {
        line("  CreateShortcut " + startMenuLink + " " + program);
    }
    if (plan.desktopShortcut) {
        line("  CreateShortcut " + desktopLink + " " + program);
    }
    if (plan.setAsScreensaver) {
        // What was set before is kept in the uninstall entry for the uninstaller to put back.
        line("  ReadRegStr $0 HKCU \"Control Panel\\Desktop\" \"SCRNSAVE.EXE\"");
        line("  ReadRegStr $1 HKCU \"Control Panel\\Desktop\" \"ScreenSaveActive\"");
        // Read after the earlier version's uninstaller has run, so that a screen saver it put back
        // is what gets saved, not the old installation's. A value that was absent is stored as an
        // empty string, which the uninstaller takes as the sign to delete it.
        line("  WriteRegStr HKCU \"${UNINSTALL_KEY}\" \"PreviousScreenSaver\" $0");
        line("  WriteRegStr HKCU \"${UNINSTALL_KEY}\" \"PreviousScreenSaveActive\" $1");
        // The short form, as the system's own settings write it (the value is a command line).
        line("  GetFullPathName /SHORT $0 " + program);
        // Falls back to the long path when no short one could be obtained.
        line("  ${If} $0 == \"\"");
        line("    StrCpy $0 " + program);
        line("  ${EndIf}");
        line("  System::Call 'user32::SystemParametersInfoW(i 17, i 1, p 0, i 3)'");
        line("  WriteRegStr HKCU \"Control Panel\\Desktop\" \"SCRNSAVE.EXE\" $0");
        line("  WriteRegStr HKCU \"Control Panel\\Desktop\" \"ScreenSaveActive\" \"1\"");
    }
    line("  WriteRegStr HKCU \"${UNINSTALL_KEY}\" \"DisplayName\" " + nsisString(plan.productName));
    // The value .onInit of a later installer compares its own version with.
    line("  WriteRegStr HKCU \"${UNINSTALL_KEY}\" \"DisplayVersion\" \"${VERSION}\"");
    if (!plan.publisher.empty()) {
        line("  WriteRegStr HKCU \"${UNINSTALL_KEY}\" \"Publisher\" " + nsisString(plan.publisher));
    }
    line("  WriteRegStr HKCU \"${UNINSTALL_KEY}\" \"DisplayIcon\" \"$INSTDIR\\" + bodyOf(plan.programFile) +
         ",0\"");
    // A later installer appends the uninstaller's name to this value, so it is stored without
    // quotes.
    line("  WriteRegStr HKCU \"${UNINSTALL_KEY}\" \"InstallLocation\" \"$INSTDIR\"");
    // The outer single quotes belong to the script; the inner double quotes become part of the
    // value, which is a command line whose path may contain blanks.
    line("  WriteRegStr HKCU \"${UNINSTALL_KEY}\" \"UninstallString\" '\"$INSTDIR\\" +
         std::string(kUninstallerName) + "\"'");
    line("  WriteRegStr HKCU \"${UNINSTALL_KEY}\" \"QuietUninstallString\" '\"$INSTDIR\\" +
         std::string(kUninstallerName) + "\" /S'");
    line("  WriteRegDWORD HKCU \"${UNINSTALL_KEY}\" \"NoModify\" 1");
    line("  WriteRegDWORD HKCU \"${UNINSTALL_KEY}\" \"NoRepair\" 1");
    // Index 0 is the install section, the first in the script. NSIS gives the size in kilobytes,
    // the unit EstimatedSize uses.
    line("  SectionGetSize 0 $0");
    line("  WriteRegDWORD HKCU \"${UNINSTALL_KEY}\" \"EstimatedSize\" $0");
    line("SectionEnd");
    line("");
    line("Section \"Uninstall\"");
    if (plan.setAsScreensaver) {
        // The user's screen saver goes back to what it was, unless it was changed since.
        line("  ReadRegStr $0 HKCU \"Control Panel\\Desktop\" \"SCRNSAVE.EXE\"");
        // Has to run while the program still exists, because a short path can only be looked up
        // for a file that is there.
        line("  GetFullPathName /SHORT $1 " + program);
        // The install section may have written either the short or the long form, so both count as
        // ours.
        line("  ${If} $0 == " + program);
        line("  ${OrIf} $0 == $1");
        line("    ReadRegStr $2 HKCU \"${UNINSTALL_KEY}\" \"PreviousScreenSaver\"");
        line("    ReadRegStr $3 HKCU \"${UNINSTALL_KEY}\" \"PreviousScreenSaveActive\"");
        // The system is told first (it writes its own ScreenSaveActive), then the values are put
        // back exactly as they were, absent ones removed.
        line("    ${If} $3 == \"1\"");
        line("      System::Call 'user32::SystemParametersInfoW(i 17, i 1, p 0, i 3)'");
        line("    ${Else}");
        line("      System::Call 'user32::SystemParametersInfoW(i 17, i 0, p 0, i 3)'");
        line("    ${EndIf}");
        line("    ${If} $2 == \"\"");
        line("      DeleteRegValue HKCU \"Control Panel\\Desktop\" \"SCRNSAVE.EXE\"");
        line("    ${Else}");
        line("      WriteRegStr HKCU \"Control Panel\\Desktop\" \"SCRNSAVE.EXE\" $2");
        line("    ${EndIf}");
        line("    ${If} $3 == \"\"");
        line("      DeleteRegValue HKCU \"Control Panel\\Desktop\" \"ScreenSaveActive\"");
        line("    ${Else}");
        line("      WriteRegStr HKCU \"Control Panel\\Desktop\" \"ScreenSaveActive\" $3");
        line("    ${EndIf}");
        line("  ${EndIf}");
    }
    line("  Delete " + program);
    for (const InstalledFile& f : plan.files) {
        // Deletes by exact name, without wildcards, so files the user added stay.
        line("  Delete " + installPath(f.target));
    }
    // Deepest first; a folder that holds something else stays.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        // A parent folder is a prefix of its subfolders and sorts before them in the set; the
        // reverse walk therefore emits "data\levels" before "data". RMDir without /r removes only
        // empty folders.
        line("  RMDir " + installPath(*it));
    }
    if (plan.startMenu) {
        line("  Delete " + startMenuLink);
    }
    if (plan.desktopShortcut) {
        line("  Delete " + desktopLink);
    }
    // Comes after the screen saver step, which still reads the Previous... values from this key.
    line("  DeleteRegKey HKCU \"${UNINSTALL_KEY}\"");
    line("  Delete " + uninstaller);
    line("  RMDir \"$INSTDIR\"");
    line("SectionEnd");
    return s;
}

} // namespace vz::vzpack
