// What Windows asks of a screen saver on its command line: run it (/s, or no argument), draw a
// preview inside a window of the settings dialog (/p HWND) or show its options (/c, /c:HWND).
// Letters in either case, "/" or "-", the window after a blank or a colon. Portable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vz {

enum class ScreensaverAction {
    Run,
    Preview,
    Configure,
    // Anything else: the screen saver does nothing and ends.
    Invalid,
};

struct ScreensaverCommand {
    ScreensaverAction action = ScreensaverAction::Invalid;
    // The preview's parent, or the owner of the options box (0: none); as the decimal number
    // Windows writes.
    std::uint64_t window = 0;
};

// `arguments` are the command line's arguments after the program's own name.
ScreensaverCommand parseScreensaverArguments(const std::vector<std::wstring>& arguments);

} // namespace vz
