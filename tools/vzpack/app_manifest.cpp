/*
 * Produces the manifest XML for a chosen DPI awareness and translates between that choice and its
 * name in project files. Both jobs draw on the table kChoices, which ties each enum value to its
 * name and to the two manifest settings. dpiAwarenessNamed searches the table by name, the other
 * functions by value through choiceOf. The XML is otherwise fixed text, so the variants differ
 * only in those two settings.
 */
#include "tools/vzpack/app_manifest.h"

namespace vz::vzpack {
namespace {

// The pointers refer to string literals, so a name handed out by dpiAwarenessName stays valid for
// the whole run.
struct DpiChoice {
    DpiAwareness awareness;
    const char* name;
    const char* dpiAware;     // read by Windows Vista to Windows 10 1511
    const char* dpiAwareness; // read from Windows 10 1607 on, in preference to dpiAware
};

// Per monitor: version 2 (frames, menus and dialogs scaled by the system too) where Windows has
// it, else version 1.
constexpr DpiChoice kChoices[] = {
    {DpiAwareness::Unaware, "unaware", "false", "unaware"},
    {DpiAwareness::System, "system", "true", "system"},
    {DpiAwareness::PerMonitor, "per-monitor", "true/pm", "PerMonitorV2, PerMonitor"},
};

// A value without a row falls back to the first one, so the unaware row has to stay in front. The
// reference points into the static table and may be kept.
const DpiChoice& choiceOf(DpiAwareness awareness) {
    for (const DpiChoice& c : kChoices) {
        if (c.awareness == awareness) {
            return c;
        }
    }
    return kChoices[0];
}

} // namespace

// The comparison is exact, including case: "system" is found, while "System" gives nullopt.
std::optional<DpiAwareness> dpiAwarenessNamed(std::string_view name) {
    for (const DpiChoice& c : kChoices) {
        if (name == c.name) {
            return c.awareness;
        }
    }
    return std::nullopt;
}

const char* dpiAwarenessName(DpiAwareness awareness) {
    return choiceOf(awareness).name;
}

std::string applicationManifest(DpiAwareness awareness) {
    const DpiChoice& dpi = choiceOf(awareness);
    // Spacing, line ends and the XML comments are part of the result, so an edit here also has to
    // be made in resources/runtime.manifest to keep the unaware text identical.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                       "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
                       "  <dependency>\n"
                       "    <dependentAssembly>\n"
                       "      <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" "
                       "version=\"6.0.0.0\" processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" "
                       "language=\"*\"/>\n"
                       "    </dependentAssembly>\n"
                       "  </dependency>\n"
                       "  <trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n"
                       "    <security>\n"
                       "      <requestedPrivileges>\n"
                       "        <requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>\n"
                       "      </requestedPrivileges>\n"
                       "    </security>\n"
                       "  </trustInfo>\n"
                       "  <compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">\n"
                       "    <application>\n"
                       "      <!-- Windows 7 -->\n"
                       "      <supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>\n"
                       "      <!-- Windows 8 -->\n"
                       "      <supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>\n"
                       "      <!-- Windows 8.1 -->\n"
                       "      <supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>\n"
                       "      <!-- Windows 10 and 11 -->\n"
                       "      <supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>\n"
                       "    </application>\n"
                       "  </compatibility>\n"
                       "  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n"
                       "    <windowsSettings>\n";
    text += "      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">";
    // The table's values go in without XML escaping, so they must not contain "<" or "&". For
    // PerMonitor this element holds "true/pm".
    text += dpi.dpiAware;
    text += "</dpiAware>\n";
    // This setting belongs to the 2016 namespace, unlike dpiAware with its 2005 one; Windows
    // recognises each only under its own.
    text += "      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">";
    text += dpi.dpiAwareness;
    text += "</dpiAwareness>\n";
    text += "    </windowsSettings>\n"
            "  </application>\n"
            "</assembly>\n";
    return text;
}

} // namespace vz::vzpack
