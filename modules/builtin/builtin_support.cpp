/*
 * Builds result texts for the commands; quoted reserves two extra characters for the marks it
 * adds.
 */
#include "modules/builtin/builtin_support.h"

namespace vz::builtin {

std::wstring decimalText(std::int32_t value) {
    return std::to_wstring(value);
}

std::wstring quoted(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size() + 2);
    out += L'"';
    out += text;
    out += L'"';
    return out;
}

} // namespace vz::builtin
