/*
 * Turns the text of a script argument into a checked value, or into nothing when it does not fit.
 * wholeNumber does the parsing for numbers, and numberInRange and opacityValue apply their limits
 * to its 64-bit result. Words are compared exactly, so "True" or " max" is no match.
 */
#include "modules/builtin/form_property_values.h"

namespace vz::builtin {

namespace {

bool isBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

bool isDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

} // namespace

std::optional<std::int64_t> wholeNumber(const std::wstring& text) {
    std::size_t at = 0;
    std::size_t end = text.size();
    while (at < end && isBlank(text[at])) {
        ++at;
    }
    while (end > at && isBlank(text[end - 1])) {
        --end;
    }
    bool negative = false;
    if (at < end && (text[at] == L'-' || text[at] == L'+')) {
        negative = text[at] == L'-';
        ++at;
    }
    // The test follows each digit, so value stays at or below 21474836489 and cannot overflow 64
    // bits. 2147483648 itself passes, which lets "-2147483648" be read; numberInRange does the
    // exact 32-bit check.
    constexpr std::int64_t kLimit = 0x80000000LL; // beyond every 32-bit value
    std::int64_t value = 0;
    std::size_t digits = 0;
    for (; at < end && isDigit(text[at]); ++at, ++digits) {
        value = value * 10 + (text[at] - L'0');
        if (value > kLimit) {
            return std::nullopt;
        }
    }
    if (at < end && text[at] == L'.') {
        ++at;
        const std::size_t fractionStart = at;
        while (at < end && isDigit(text[at])) {
            ++at;
        }
        digits += at - fractionStart;
    }
    // Digits count on both sides of the point, so "5." gives 5 and ".5" gives 0, while "." and ""
    // give nothing. Leftover characters also fail, as in "12px" or "- 5".
    if (digits == 0 || at != end) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<std::int32_t> numberInRange(const std::wstring& text, std::int32_t low, std::int32_t high) {
    const std::optional<std::int64_t> value = wholeNumber(text);
    if (!value || *value < low || *value > high) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

std::optional<std::int32_t> opacityValue(const std::wstring& text) {
    const std::optional<std::int64_t> value = wholeNumber(text);
    if (!value) {
        return std::nullopt;
    }
    // The clamp comes before the cast, so 2147483648 becomes 255 and not a negative number.
    return static_cast<std::int32_t>(*value < 0 ? 0 : (*value > 255 ? 255 : *value));
}

std::optional<bool> booleanValue(const std::wstring& text) {
    if (text == L"true") {
        return true;
    }
    if (text == L"false") {
        return false;
    }
    return std::nullopt;
}

std::optional<WindowStateChoice> windowStateValue(const std::wstring& text) {
    if (text == L"max") {
        return WindowStateChoice::Maximized;
    }
    if (text == L"min") {
        return WindowStateChoice::Minimized;
    }
    if (text == L"nor") {
        return WindowStateChoice::Normal;
    }
    return std::nullopt;
}

bool isBorderStyleName(const std::wstring& text) {
    for (const wchar_t* name :
         {L"standard", L"sizeablestandard", L"tool", L"sizeabletool", L"dialog", L"noborder"}) {
        if (text == name) {
            return true;
        }
    }
    return false;
}

bool isButtonModeName(const std::wstring& text) {
    return text == L"send" || text == L"drag" || text == L"ignore";
}

} // namespace vz::builtin
