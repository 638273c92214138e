/*
 * Checks a single file or folder name against the naming rules of Windows, and compares names
 * without regard to case. Both the device name test and the comparison go through upper(), which
 * maps one character at a time and so never changes a name's length.
 */
#include "tools/vzpack/windows_names.h"

#include <cwctype>

namespace vz::vzpack {
namespace {

std::wstring upper(std::wstring_view text) {
    std::wstring out;
    for (const wchar_t c : text) {
        out.push_back(static_cast<wchar_t>(std::towupper(static_cast<std::wint_t>(c))));
    }
    return out;
}

bool isDeviceName(std::wstring_view name) {
    // The device names stay devices whatever extension follows them.
    const std::wstring stem = upper(name.substr(0, name.find(L'.')));
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL"}) {
        if (stem == device) {
            return true;
        }
    }
    // Digits 1 to 9 count, so "com1" and "lpt9.txt" are devices while "COM0" and "COM10" are not.
    return stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT")) && stem[3] >= L'1' &&
           stem[3] <= L'9';
}

} // namespace

std::optional<std::string> windowsNameProblem(std::wstring_view name) {
    // Has to come first: back() below needs at least one character.
    if (name.empty()) {
        return "it is empty";
    }
    if (name.size() > 255) {
        return "it is longer than 255 characters";
    }
    for (const wchar_t c : name) {
        if (c < 0x20) {
            return "it holds a control character";
        }
        // Both slashes are in the set, so a path of several folders is refused; a caller checks it
        // part by part.
        if (std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos) {
            return std::string("it holds '") + static_cast<char>(c) +
                   "', which Windows does not allow in names";
        }
    }
    // This also refuses "." and "..".
    if (name.back() == L'.' || name.back() == L' ') {
        return "it ends with a dot or a blank, which Windows drops";
    }
    if (isDeviceName(name)) {
        return "it is a device name on Windows";
    }
    return std::nullopt;
}

bool sameWindowsName(std::wstring_view a, std::wstring_view b) {
    return upper(a) == upper(b);
}

} // namespace vz::vzpack
