// Conversions between byte text, UTF-8, UTF-16 and decimal numbers. Portable: no Windows header.
// The wide type is std::wstring: UTF-16 on Windows; on other systems wchar_t holds whole code
// points, so characters outside the BMP take one unit there and two (a surrogate pair) on Windows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vz {

// UTF-8 to wide text, up to the first zero byte. Empty input gives an empty text. Invalid UTF-8
// (bad sequences, overlong forms, encoded surrogates, values above U+10FFFF) gives nullopt.
std::optional<std::wstring> utf8ToWide(std::string_view text);

// Wide text to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string wideToUtf8(std::wstring_view text);

// Byte text to wide text, up to the first zero byte: each byte becomes the character of the same
// value (0 to 255), which is what the C library's multibyte conversion does in its default "C"
// locale on Windows. Never fails.
std::wstring narrowToWide(std::string_view bytes);

// Wide text to byte text, the inverse of narrowToWide: nullopt when a character is above 255.
std::optional<std::string> wideToNarrow(std::wstring_view text);

// UTF-16 code units (as stored on disk, already in host order) to wide text and back. Surrogate
// pairs are joined where wchar_t is 32-bit; unpaired surrogates are kept as they are.
std::wstring utf16ToWide(std::u16string_view units);
std::u16string wideToUtf16(std::wstring_view text);

// Decimal text to integer with the rules of wcstol in base 10 for a 32-bit long: leading white
// space and one sign accepted, reading stops at the first non-digit (or a zero character), no
// digits gives 0, out-of-range values clamp to INT32_MIN / INT32_MAX.
std::int32_t decimalToInt(std::wstring_view text);

// The integer formatted like "%d".
std::wstring intToDecimal(std::int32_t value);

} // namespace vz
