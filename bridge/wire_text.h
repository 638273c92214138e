// The small text helpers of the wire formats, shared by their files (wire_format.cpp,
// argument_decoding.cpp). Plain loops instead of the library's search and compare: the texts of a
// call are short, and there the library's calls per candidate cost more than the comparisons
// themselves. Internal to the bridge; portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vz::wire_text {

inline bool enclosedInQuotes(std::wstring_view text) {
    return text.size() >= 2 && text.front() == L'"' && text.back() == L'"';
}

inline bool sameText(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// Where `pattern` (not empty) first occurs in `text` at or after `from`, or npos. The first
// character is looked for with the library (one vectorised pass), the rest compared in place.
inline std::size_t findText(std::wstring_view text, std::wstring_view pattern, std::size_t from = 0) {
    constexpr auto npos = std::wstring_view::npos;
    if (pattern.size() > text.size()) {
        return npos;
    }
    const std::size_t last = text.size() - pattern.size();
    for (std::size_t i = from; i <= last; ++i) {
        i = text.find(pattern[0], i);
        if (i == npos || i > last) {
            return npos;
        }
        if (sameText(text.substr(i + 1, pattern.size() - 1), pattern.substr(1))) {
            return i;
        }
    }
    return npos;
}

// A set of characters between '"' and '\\' (the ones the wire formats look for) as a bit per
// character from '"' on, so that a text's ordinary characters are passed with one test each.
struct CharacterSet {
    std::uint64_t bits;
};
inline constexpr wchar_t kSetBase = L'"';
constexpr CharacterSet characterSet(std::wstring_view characters) {
    std::uint64_t bits = 0;
    for (const wchar_t c : characters) {
        bits |= std::uint64_t{1} << static_cast<unsigned>(c - kSetBase);
    }
    return {bits};
}
inline bool isOneOf(wchar_t c, CharacterSet set) {
    const auto offset = static_cast<std::uint32_t>(c) - static_cast<std::uint32_t>(kSetBase);
    return offset < 64 && ((set.bits >> offset) & 1) != 0;
}

// True when `text` holds `literal` at `at`. The loop of a length known when compiled, without an
// early exit, becomes a few vector compares in place (`==` on views, or memcmp, is a library call).
template <std::size_t N> bool literalAt(std::wstring_view text, std::size_t at, const wchar_t (&literal)[N]) {
    constexpr std::size_t length = N - 1;
    if (at > text.size() || text.size() - at < length) {
        return false;
    }
    const wchar_t* from = text.data() + at;
    bool same = true;
    for (std::size_t i = 0; i < length; ++i) {
        same &= from[i] == literal[i];
    }
    return same;
}

} // namespace vz::wire_text
