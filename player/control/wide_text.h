// UTF-16 <-> UTF-8 at the edge between COM (BSTR) and the portable script code. Text that is not
// valid in its encoding is converted with the system's replacement character, never refused.
// The assign forms reuse the buffer they are given (the scripted call's path converts every call).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace vz::player {

inline void assignUtf8(std::string& out, std::wstring_view text) {
    out.clear();
    if (text.empty()) {
        return;
    }
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                        nullptr, nullptr);
    if (n > 0) {
        out.resize(static_cast<size_t>(n));
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                              nullptr);
    }
}

inline void assignWide(std::wstring& out, std::string_view text) {
    out.clear();
    if (text.empty()) {
        return;
    }
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n > 0) {
        out.resize(static_cast<size_t>(n));
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    }
}

inline std::string toUtf8(std::wstring_view text) {
    std::string out;
    assignUtf8(out, text);
    return out;
}

inline std::wstring toWide(std::string_view text) {
    std::wstring out;
    assignWide(out, text);
    return out;
}

} // namespace vz::player
