#include "modules/builtin/builtin_support.h"

namespace vz::builtin {

std::wstring decimalText(std::int32_t value) {
    return std::to_wstring(value);
}

std::wstring quoted(const std::wstring& text) {
    return L"\"" + text + L"\"";
}

} // namespace vz::builtin
