#include "app/screensaver_arguments.h"

#include <optional>

namespace vz {

namespace {

// A window handle as Windows passes it: decimal digits only, not 0, within 32 bits (handles of
// user objects are 32-bit values on both 32- and 64-bit Windows).
std::optional<std::uint64_t> windowNumber(const std::wstring& text) {
    if (text.empty() || text.size() > 10) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - L'0');
    }
    if (value == 0 || value > 0xFFFFFFFFull) {
        return std::nullopt;
    }
    return value;
}

wchar_t lower(wchar_t c) {
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

} // namespace

ScreensaverCommand parseScreensaverArguments(const std::vector<std::wstring>& arguments) {
    ScreensaverCommand command;
    if (arguments.empty()) {
        command.action = ScreensaverAction::Run;
        return command;
    }
    const std::wstring& first = arguments[0];
    if (first.size() < 2 || (first[0] != L'/' && first[0] != L'-')) {
        return command;
    }
    const wchar_t letter = lower(first[1]);
    std::wstring rest = first.substr(2);
    // The window follows a colon in the same argument, or comes as the next argument.
    bool windowGiven = false;
    std::wstring windowText;
    if (!rest.empty()) {
        if (rest[0] != L':') {
            return command;
        }
        windowGiven = true;
        windowText = rest.substr(1);
    } else if (arguments.size() > 1) {
        windowGiven = true;
        windowText = arguments[1];
    }

    switch (letter) {
    case L's':
        // "/s:..." is no request Windows makes.
        if (rest.empty()) {
            command.action = ScreensaverAction::Run;
        }
        return command;
    case L'p':
        if (const auto window = windowGiven ? windowNumber(windowText) : std::nullopt) {
            command.action = ScreensaverAction::Preview;
            command.window = *window;
        }
        return command;
    case L'c':
        if (!windowGiven) {
            command.action = ScreensaverAction::Configure;
        } else if (const auto window = windowNumber(windowText)) {
            command.action = ScreensaverAction::Configure;
            command.window = *window;
        }
        return command;
    default:
        return command;
    }
}

} // namespace vz
