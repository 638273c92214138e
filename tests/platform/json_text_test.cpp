// JSON string literals from UTF-8 text (tools' JSON output and the player transcript).
#include "platform/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vz {
namespace {

struct JsonCase {
    const char* what;
    std::string input;
    std::string expected;
};

// Catches output that is not valid JSON in valid UTF-8: quotes, backslashes or control characters
// left raw, valid non-ASCII text mangled, or invalid UTF-8 bytes copied through (or swallowed).
TEST(JsonQuoted, Cases) {
    const std::vector<JsonCase> cases = {
        {"empty", "", "\"\""},
        {"plain", "plain text", "\"plain text\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"named controls", "\n\r\t", "\"\\n\\r\\t\""},
        {"other controls and DEL", std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\\u007f\""},
        {"backspace and form feed as \\u", "\b\f", "\"\\u0008\\u000c\""},
        {"slash stays", "a/b", "\"a/b\""},
        {"two bytes", "\xC3\xA9", "\"\xC3\xA9\""},
        {"three bytes", "\xE4\xB8\xAD", "\"\xE4\xB8\xAD\""},
        {"four bytes", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
        {"U+FFFD itself passes", "\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},
        {"highest code point", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
        {"stray continuation", "a\x80z", "\"a\\ufffdz\""},
        {"byte never in UTF-8", "\xFF", "\"\\ufffd\""},
        {"truncated at the end", "a\xE2\x82", "\"a\\ufffd\\ufffd\""},
        {"truncated before ASCII", "\xC3x", "\"\\ufffdx\""},
        {"overlong slash", "\xC0\xAF", "\"\\ufffd\\ufffd\""},
        {"overlong three-byte", "\xE0\x80\xAF", "\"\\ufffd\\ufffd\\ufffd\""},
        {"encoded surrogate", "\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
        {"valid after invalid", "\xFF\xC3\xA9", "\"\\ufffd\xC3\xA9\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jsonQuoted(c.input), c.expected) << c.what;
    }
}

// Catches appendJsonString replacing what is already in the buffer instead of appending to it.
TEST(JsonQuoted, AppendsToExistingText) {
    std::string out = "{\"k\":";
    appendJsonString(out, "v\"");
    EXPECT_EQ(out, "{\"k\":\"v\\\"\"");
}

} // namespace
} // namespace vz
