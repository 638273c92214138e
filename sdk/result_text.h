// Result texts a method gives back to a movie, for plug-in authors: a quoted string (an inner
// double quote written "@q@"), an array of strings, a number, a boolean. Header only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vz::result {

inline std::wstring quoted(const std::wstring& text) {
    std::wstring out = L"\"";
    for (wchar_t c : text) {
        if (c == L'"') {
            out += L"@q@";
        } else {
            out += c;
        }
    }
    return out + L"\"";
}

inline std::wstring array(const std::vector<std::wstring>& items) {
    std::wstring out = L"[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            out += L",";
        }
        out += quoted(items[i]);
    }
    return out + L"]";
}

inline std::wstring number(std::int64_t value) {
    return std::to_wstring(value);
}

inline std::wstring boolean(bool value) {
    return value ? L"true" : L"false";
}

} // namespace vz::result
