/*
 * Converts text between wide strings, UTF-8, UTF-16 and single-byte characters, and numbers to and
 * from decimal text. The Unicode conversions go through whole code points where the two forms
 * differ, and the width of wchar_t decides whether a surrogate pair is made, joined or passed on.
 * Strict directions return nullopt for input they cannot represent, while the others substitute,
 * keep or clamp it. The functions hold no state, so they do not depend on any order of calls.
 */
#include "platform/text_conversion.h"

#include <limits>

namespace vz {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

void appendCodePoint(std::wstring& out, char32_t c) {
    if constexpr (sizeof(wchar_t) == 2) {
        if (c >= 0x10000) {
            // The 20 bits left after the subtraction are split in two halves of ten. U+1F600
            // leaves 0xF600, which gives 0xD83D and 0xDE00.
            c -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
            return;
        }
    }
    out.push_back(static_cast<wchar_t>(c));
}

// Checks nothing itself: the caller must pass a code point up to U+10FFFF that is no surrogate.
// The first byte tells the length and each further byte carries six bits, so U+20AC becomes E2 82
// AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string_view upToZero(std::string_view text) {
    const auto zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

} // namespace

std::optional<std::wstring> utf8ToWide(std::string_view text) {
    text = upToZero(text);
    std::wstring out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<wchar_t>(lead));
            ++i;
            continue;
        }
        std::size_t extra = 0;
        char32_t c = 0;
        // The smallest code point that needs a sequence of this length. It exposes overlong forms
        // the lead byte alone does not: E0 80 AF decodes to 0x2F, below 0x800, and is refused.
        char32_t minimum = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            c = lead & 0x1F;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            c = lead & 0x0F;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            c = lead & 0x07;
            minimum = 0x10000;
        } else {
            return std::nullopt; // stray continuation byte, C0/C1 (overlong) or F5..FF
        }
        // Tested before the loop so that text[i + k] stays in range: a sequence with two further
        // bytes needs three from i on, and two remaining are refused.
        if (text.size() - i <= extra) {
            return std::nullopt; // truncated sequence
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            c = (c << 6) | (next & 0x3F);
        }
        // Lead byte F4 can still pass the end of Unicode, since F4 90 80 80 decodes to 0x110000,
        // and ED can start an encoded surrogate. Both are known only once the whole value is
        // built.
        if (c < minimum || c > 0x10FFFF || isSurrogate(c)) {
            return std::nullopt;
        }
        appendCodePoint(out, c);
        i += extra + 1;
    }
    return out;
}

std::string wideToUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<char32_t>(text[i]);
        // A pair is joined whatever the width of wchar_t: 0xD83D and 0xDE00 give 0x1F600, and the
        // extra increment skips the low half. A high half without a low one after it keeps its
        // value and falls to the check below.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
            const auto low = static_cast<char32_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // Replacing whatever has no UTF-8 form lets this direction succeed for every input. Zero
        // characters are kept, whereas utf8ToWide stops at them.
        if (isSurrogate(c) || c > 0x10FFFF) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::wstring narrowToWide(std::string_view bytes) {
    bytes = upToZero(bytes);
    std::wstring out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        // Plain char may be signed; without the step through unsigned char, byte 0xE9 would be
        // sign-extended and not become character 0xE9.
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(b)));
    }
    return out;
}

std::optional<std::string> wideToNarrow(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        // One character above 255 refuses the whole text, so no caller receives a shortened or
        // altered result.
        if (static_cast<std::uint32_t>(c) > 0xFF) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(static_cast<unsigned char>(c)));
    }
    return out;
}

std::wstring utf16ToWide(std::u16string_view units) {
    std::wstring out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        // With a 16-bit wchar_t the units are copied one by one, which already leaves pairs
        // intact. Only a wider type needs them joined.
        if constexpr (sizeof(wchar_t) != 2) {
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                units[i + 1] <= 0xDFFF) {
                out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
                ++i;
                continue;
            }
        }
        out.push_back(static_cast<wchar_t>(u));
    }
    return out;
}

std::u16string wideToUtf16(std::wstring_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (const wchar_t w : text) {
        auto c = static_cast<std::uint32_t>(w);
        // True only where wchar_t is wider than 16 bits. Surrogate values lie below this bound, so
        // they pass through unchanged, paired or not.
        if (c >= 0x10000) {
            if (c > 0x10FFFF) {
                out.push_back(static_cast<char16_t>(kReplacement));
                continue;
            }
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::int32_t decimalToInt(std::wstring_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t' || text[i] == L'\n' || text[i] == L'\v' ||
                               text[i] == L'\f' || text[i] == L'\r')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    // Accumulate the magnitude with saturation; one past INT32_MAX is INT32_MIN's magnitude.
    constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
    std::int64_t magnitude = 0;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
        magnitude = magnitude * 10 + (text[i] - L'0');
        // Clamping after each digit keeps the next multiplication far inside 64 bits however long
        // the number is. Once at the limit, further digits leave it there, and the loop still runs
        // to the end of the digits.
        if (magnitude > kLimit) {
            magnitude = kLimit;
        }
        ++i;
    }
    // The limit 2147483648 is valid only as a negative number: "-2147483648" and anything below
    // give INT32_MIN, while "2147483648" gives 2147483647.
    if (negative) {
        return static_cast<std::int32_t>(-magnitude);
    }
    if (magnitude >= kLimit) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(magnitude);
}

std::wstring intToDecimal(std::int32_t value) {
    // Through the magnitude as unsigned, so INT32_MIN has no overflow.
    const bool negative = value < 0;
    std::uint32_t magnitude =
        negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    std::wstring digits;
    // Digits come out lowest first and are therefore inserted at the front. The body runs at least
    // once, so 0 gives "0" and not an empty text.
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) {
        digits.insert(digits.begin(), L'-');
    }
    return digits;
}

} // namespace vz
