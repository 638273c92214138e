// Small helpers shared by the built-in modules: reading script arguments and building results.
// Portable (no Windows header) so that the rules can be tested natively too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vz::builtin {

using Arguments = std::vector<std::wstring>;

// "%d": no leading zeros, a minus sign when negative.
std::wstring decimalText(std::int32_t value);

// A double quote, the text and a double quote; the text is not escaped.
std::wstring quoted(const std::wstring& text);

// Argument `index`, or null when the call carried fewer arguments.
inline const std::wstring* argumentAt(const Arguments& arguments, std::size_t index) {
    return index < arguments.size() ? &arguments[index] : nullptr;
}

// Script booleans are compared exactly: only "true" is true.
inline bool isTrueText(const std::wstring& text) {
    return text == L"true";
}

} // namespace vz::builtin
